/*
 * Walks the fields of an object through its Transfer functions and asks a functor for a new
 * instance ID at each object reference. Transfer descends by SerializeTraits until TransferPPtr is
 * reached; fields and containers whose types can hold no reference are dropped at compile time.
 * Meta flags gather on a stack on the way down, so the functor sees those of the enclosing fields
 * too. With write-back off, the same walk only reports references and assigns no new IDs.
 */
#pragma once
#include <type_traits>
#include <vector>

#include "Runtime/objects/Transfer.h"

// Answers the new instance ID for every reference a remapper visits.
class GenerateIDFunctor
{
public:
    // The result is used only when the remapper writes back.
    virtual SInt32 GenerateInstanceID(SInt32 oldInstanceID, UInt32 metaFlags) = 0;
    virtual ~GenerateIDFunctor() {}
};

// Visits every object reference field; reads no data.
class ReferenceRemapper
{
public:
    ReferenceRemapper(UInt32 flags, bool writeBack) : m_Flags(flags), m_WriteBack(writeBack)
    {
        m_MetaFlagStack.reserve(4);
        // The bottom entry stays for good, so PopFlags can always read back().
        m_MetaFlagStack.push_back(0);
    }

    // Not owned: the functor must outlive the walk. Without one, TransferPPtr does nothing.
    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }

    template<class T>
    void Transfer(T& data, const char*, UInt32 metaFlags = 0)
    {
        if constexpr (SerializeTraits<T>::IsBasicType() || TransferStringType<T>)
        {
            return;
        }
        else
        {
            if (metaFlags != 0)
                PushFlags(metaFlags);
            SerializeTraits<T>::Transfer(data, *this);
            if (metaFlags != 0)
                PopFlags();
        }
    }

    template<class T>
    void TransferBasicData(T&)
    {
    }

    template<class C>
    void TransferSTLStyleArray(C& c, UInt32 metaFlags = 0)
    {
        typedef typename C::value_type E;
        // Decided by element type, so a large array of numbers is not even iterated.
        if constexpr (SerializeTraits<E>::IsBasicType() || TransferStringType<E>)
        {
            (void)c;
            (void)metaFlags;
        }
        else
        {
            if (metaFlags != 0)
                PushFlags(metaFlags);
            for (auto& element : c)
                Transfer(element, "data");
            if (metaFlags != 0)
                PopFlags();
        }
    }

    template<class C>
    void TransferSTLStyleMap(C& c, UInt32 metaFlags = 0)
    {
        typedef typename C::key_type K;
        typedef typename C::mapped_type V;
        constexpr bool keyHasRefs = !(SerializeTraits<K>::IsBasicType() || TransferStringType<K>);
        constexpr bool valueHasRefs = !(SerializeTraits<V>::IsBasicType() || TransferStringType<V>);
        if constexpr (keyHasRefs || valueHasRefs)
        {
            if (metaFlags != 0)
                PushFlags(metaFlags);
            if constexpr (keyHasRefs)
            {
                // Keys are const in place: remap a copy and rebuild the map.
                C remapped;
                for (auto& entry : c)
                {
                    std::pair<K, V> p(entry.first, entry.second);
                    Transfer(p, "data");
                    // If two keys become equal, a std::map keeps only the first pair; a multimap
                    // keeps both.
                    remapped.insert(std::move(p));
                }
                if (m_WriteBack)
                    c.swap(remapped);
            }
            else
            {
                // Values are changed in place; the keys and thus the order stay.
                for (auto& entry : c)
                    Transfer(entry.second, "second");
            }
            if (metaFlags != 0)
                PopFlags();
        }
        else
        {
            (void)c;
            (void)metaFlags;
        }
    }

    template<class P>
    void TransferPPtr(P& ref)
    {
        if (m_Functor == nullptr)
            return;
        // Nothing is filtered out: the functor also gets unset references and must answer for
        // them.
        const SInt32 newID = m_Functor->GenerateInstanceID(ref.GetInstanceID(), m_CurrentMetaFlags);
        if (m_WriteBack)
            ref.SetInstanceID(newID);
    }

    void PushFlags(UInt32 metaFlags)
    {
        // Flags add up: 4 pushed inside 1 gives 5, and the matching PopFlags returns to 1.
        m_MetaFlagStack.push_back(metaFlags | m_CurrentMetaFlags);
        m_CurrentMetaFlags = m_MetaFlagStack.back();
    }
    void PopFlags()
    {
        if (m_MetaFlagStack.size() > 1)
            m_MetaFlagStack.pop_back();
        m_CurrentMetaFlags = m_MetaFlagStack.back();
    }
    UInt32 GetMetaFlags() const { return m_CurrentMetaFlags; }

    void TransferTypelessData(unsigned, void*) {}
    void TransferTypeless(unsigned*, const char*, UInt32 = 0) {}
    void Align() {}
    void AddMetaFlag(UInt32) {}
    void SetVersion(int) {}
    UInt32 GetFlags() const { return m_Flags; }
    UInt32 GetUserData() const { return m_UserData; }
    // False here and for IsWriting, so steps tied to reading, such as the sort in
    // ResourceManager::Transfer, do not run during a remap.
    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    bool IsRemapPPtrTransfer() const { return true; }
    bool IsTypeTreeBuilder() const { return false; }
    bool IsWriteBack() const { return m_WriteBack; }

private:
    UInt32 m_Flags;
    UInt32 m_UserData = 0;
    GenerateIDFunctor* m_Functor = nullptr;
    std::vector<UInt32> m_MetaFlagStack;
    UInt32 m_CurrentMetaFlags = 0;
    bool m_WriteBack;
};

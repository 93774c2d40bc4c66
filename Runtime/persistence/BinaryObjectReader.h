#pragma once
#include <cstring>
#include <type_traits>

#include "Runtime/objects/Object.h"
#include "Runtime/objects/Transfer.h"
#include "Runtime/persistence/BlockCachedReader.h"
#include "Runtime/persistence/FileReferenceResolver.h"

namespace persistence_detail
{

template<class C>
concept ContiguousBytesContainer = requires(C& c)
{
    {
        c.data()
        } -> std::convertible_to<const void*>;
};

// Fewest stream bytes one element can occupy; bounds an element count read
// from a file by the bytes left in the object's window.
template<class T>
constexpr size_t MinimalSerializedSize()
{
    if constexpr (SerializeTraits<T>::IsBasicType())
        return sizeof(T);
    else if constexpr (TransferPPtrType<T>)
        return 8;
    else if constexpr (TransferStringType<T> || TransferSequenceType<T> || TransferMapType<T>)
        return 4;
    else
        return 1;
}

} // namespace persistence_detail

// Reads an object's fields back from its byte window.
class BinaryObjectReader
{
public:
    explicit BinaryObjectReader(UInt32 flags) : m_Flags(flags), m_OwnCache(), m_OwnsCache(true), m_Cache(m_OwnCache) {}
    // Reads through a cursor that outlives this reader (one kept across the
    // objects of a file); no cursor of its own is made.
    BinaryObjectReader(UInt32 flags, BlockCachedReader& cache) : m_Flags(flags), m_OwnsCache(false), m_Cache(cache) {}
    ~BinaryObjectReader()
    {
        if (m_OwnsCache)
            m_OwnCache.~BlockCachedReader();
    }
    BinaryObjectReader(const BinaryObjectReader&) = delete;
    BinaryObjectReader& operator=(const BinaryObjectReader&) = delete;

    BlockCachedReader& GetCachedReader() { return m_Cache; }
    void SetReferenceResolver(FileReferenceResolver* resolver) { m_Resolver = resolver; }

    template<class T>
    void Transfer(T& data, const char*, UInt32 = 0)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }

    template<class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            // Any stored byte other than 0 reads as true; a bool never holds
            // another bit pattern.
            UInt8 value = 0;
            m_Cache.ReadValue(value);
            data = value != 0;
        }
        else
        {
            m_Cache.ReadValue(data);
        }
    }

    template<class C>
    void TransferSTLStyleArray(C& c, UInt32 = 0)
    {
        typedef typename C::value_type E;
        SInt32 count = 0;
        m_Cache.ReadValue(count);
        if (m_Cache.GetActiveResourceImage() != nullptr && SerializeTraits<E>::AllowTransferOptimization())
        {
            ReadArrayFromResourceImage(c, count);
            return;
        }
        if constexpr (TransferStringType<C>)
        {
            // Most strings lie wholly in the block: one copy (in place when a
            // reload finds the string at its stored length).
            if (const UInt8* chars = count >= 0 ? m_Cache.PeekInBlock(static_cast<size_t>(count)) : nullptr)
            {
                const size_t length = static_cast<size_t>(count);
                if (c.size() == length)
                    std::memcpy(c.data(), chars, length);
                else
                    c.assign(reinterpret_cast<const char*>(chars), length);
                m_Cache.Skip(length);
                return;
            }
        }
        if (!CheckElementCount(count, persistence_detail::MinimalSerializedSize<E>()))
        {
            c.clear();
            return;
        }
        c.resize(static_cast<size_t>(count));
        if constexpr (SerializeTraits<E>::AllowTransferOptimization() &&
                      persistence_detail::ContiguousBytesContainer<C> && !std::is_same_v<E, bool>)
        {
            if (count > 0)
                m_Cache.ReadBlocks(const_cast<void*>(static_cast<const void*>(c.data())),
                                   static_cast<size_t>(count) * sizeof(E));
        }
        else
        {
            for (auto& element : c)
                Transfer(element, "data");
        }
    }

    template<class C>
    void TransferSTLStyleMap(C& c, UInt32 = 0)
    {
        typedef typename C::key_type K;
        typedef typename C::mapped_type V;
        SInt32 count = 0;
        m_Cache.ReadValue(count);
        c.clear();
        if (!CheckElementCount(count, persistence_detail::MinimalSerializedSize<K>() +
                                          persistence_detail::MinimalSerializedSize<V>()))
            return;
        for (SInt32 i = 0; i < count; ++i)
        {
            std::pair<K, V> p{};
            Transfer(p, "data");
            c.insert(std::move(p));
        }
    }

    template<class P>
    void TransferPPtr(P& ref)
    {
        SInt32 fileID = 0;
        SInt32 pathID = 0;
        m_Cache.ReadValue(fileID);
        m_Cache.ReadValue(pathID);
        if (m_Flags & kReadWriteFromSerializedFile)
        {
            const SInt32 id = m_Resolver ? m_Resolver->FileReferenceToInstanceID(fileID, pathID)
                                         : ::FileReferenceToInstanceID(fileID, pathID);
            ref.SetInstanceID(id);
        }
        else
        {
            ref.SetInstanceID(fileID);
        }
    }

    // Raw bytes of an object (a count the class transferred first); none
    // read and no alignment for 0 bytes.
    void TransferTypelessData(unsigned size, void* data)
    {
        if (size == 0)
            return;
        if (data)
            m_Cache.ReadBlocks(data, size);
        else
            m_Cache.Skip(size);
        m_Cache.Align();
    }
    // Reads the byte count of a raw block; a count that does not fit in the
    // window fails the reader and gives 0.
    void TransferTypeless(unsigned* byteCount, const char*, UInt32 = 0)
    {
        SInt32 count = 0;
        m_Cache.ReadValue(count);
        *byteCount = CheckElementCount(count, 1) ? static_cast<unsigned>(count) : 0u;
    }

    void ReadDirect(void* destination, size_t n) { m_Cache.ReadBlocks(destination, n); }
    void Align() { m_Cache.Align(); }
    void AddMetaFlag(UInt32) {}
    void SetVersion(int) {}
    UInt32 GetFlags() const { return m_Flags; }
    UInt32 GetUserData() const { return m_UserData; }
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    bool IsRemapPPtrTransfer() const { return false; }
    bool IsTypeTreeBuilder() const { return false; }
    bool HasFailed() const { return m_Cache.HasFailed(); }

private:
    // A negative count, or one whose elements cannot fit in the rest of the
    // window, reports the corruption and fails the reader.
    bool CheckElementCount(SInt32 count, size_t minimalElementSize)
    {
        if (count < 0)
        {
            m_Cache.FailRead(static_cast<size_t>(0xFFFFFFFFu));
            return false;
        }
        const UInt64 needed = static_cast<UInt64>(count) * minimalElementSize;
        if (needed > m_Cache.BytesLeftInWindow())
        {
            m_Cache.FailRead(static_cast<size_t>(needed));
            return false;
        }
        return !m_Cache.HasFailed();
    }

    template<class C>
    void ReadArrayFromResourceImage(C& c, SInt32 count)
    {
        typedef typename C::value_type E;
        UInt32 offset = 0;
        m_Cache.ReadValue(offset);
        c.clear();
        // A negative count asks for more than any image holds.
        const UInt64 bytes = count < 0 ? UINT64_MAX : static_cast<UInt64>(count) * sizeof(E);
        const UInt8* source = m_Cache.FetchResourceImageData(offset, static_cast<size_t>(bytes));
        m_Cache.ClearActiveResourceImage();
        if (source == nullptr)
            return;
        c.resize(static_cast<size_t>(count));
        if constexpr (persistence_detail::ContiguousBytesContainer<C> && !std::is_same_v<E, bool>)
        {
            if (count > 0)
                std::memcpy(const_cast<void*>(static_cast<const void*>(c.data())), source,
                            static_cast<size_t>(count) * sizeof(E));
        }
        else
        {
            size_t i = 0;
            for (auto& element : c)
                std::memcpy(&element, source + sizeof(E) * i++, sizeof(E));
        }
    }

    UInt32 m_Flags;
    UInt32 m_UserData = 0;
    // Made only by the constructor that owns it: a reader over a kept cursor
    // (one per object read) neither builds nor clears it.
    union
    {
        BlockCachedReader m_OwnCache;
    };
    bool m_OwnsCache;
    BlockCachedReader& m_Cache;
    FileReferenceResolver* m_Resolver = nullptr;
};

/*
 * Turns an object's fields into the bytes that BinaryObjectReader reads back. Transfer hands each
 * value to its SerializeTraits, which call back into the methods here, and the values end up in
 * one cached writer. Neither field names nor types are stored, so the order and width of the
 * writes are the format and must match the reader's.
 */
#pragma once
#include <type_traits>

#include "Runtime/objects/Object.h"
#include "Runtime/objects/Transfer.h"
#include "Runtime/persistence/BinaryObjectReader.h"
#include "Runtime/persistence/BlockCachedReader.h"
#include "Runtime/persistence/FileReferenceResolver.h"

// Writes an object's fields to a byte stream in transfer order.
class BinaryObjectWriter
{
public:
    explicit BinaryObjectWriter(UInt32 flags, SInt32 targetPlatform = -2)
        : m_Flags(flags), m_TargetPlatform(targetPlatform)
    {
    }

    BlockCachedWriter& GetCachedWriter() { return m_Cache; }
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
            m_Cache.WriteByte(data ? 1 : 0);
        else
            m_Cache.WriteValue(data);
    }

    template<class C>
    void TransferSTLStyleArray(C& c, UInt32 = 0)
    {
        typedef typename C::value_type E;
        SInt32 count = static_cast<SInt32>(c.size());
        m_Cache.WriteValue(count);
        // Elements that may be copied as raw memory go out in one block: three elements of 4 bytes
        // give the 4-byte count and then 12 bytes. bool takes the loop below, as it does in the
        // reader.
        if constexpr (SerializeTraits<E>::AllowTransferOptimization() &&
                      persistence_detail::ContiguousBytesContainer<C> && !std::is_same_v<E, bool>)
        {
            if (count > 0)
                m_Cache.WriteBlocks(static_cast<const void*>(c.data()), static_cast<size_t>(count) * sizeof(E));
        }
        else
        {
            for (auto& element : c)
                Transfer(const_cast<E&>(element), "data");
        }
    }

    template<class C>
    void TransferSTLStyleMap(C& c, UInt32 = 0)
    {
        typedef typename C::key_type K;
        typedef typename C::mapped_type V;
        SInt32 count = static_cast<SInt32>(c.size());
        m_Cache.WriteValue(count);
        for (auto& entry : c)
        {
            // Map keys are const inside the container; the copy gives Transfer a mutable pair of
            // the same type the reader fills.
            std::pair<K, V> p(entry.first, entry.second);
            Transfer(p, "data");
        }
    }

    // Writes two 32-bit values in either mode, so a reference takes 8 bytes. The reader chooses
    // its branch by the same flag, so both sides must be given the same setting.
    template<class P>
    void TransferPPtr(P& ref)
    {
        SInt32 fileID = 0;
        SInt32 pathID = 0;
        const SInt32 id = ref.GetInstanceID();
        if (m_Flags & kReadWriteFromSerializedFile)
        {
            if (m_Resolver)
                m_Resolver->InstanceIDToFileReference(id, fileID, pathID);
            else
            {
                const FileReference reference = ::InstanceIDToFileReference(id);
                fileID = reference.m_FileID;
                pathID = reference.m_PathID;
            }
        }
        else
        {
            // Without file references the instance ID travels in the first value and the second
            // stays 0.
            fileID = id;
        }
        m_Cache.WriteValue(fileID);
        m_Cache.WriteValue(pathID);
    }

    void TransferTypelessData(unsigned size, void* data)
    {
        if (size)
            m_Cache.WriteBlocks(data, size);
        m_Cache.Align();
    }
    // Writes only the count; the bytes themselves go through TransferTypelessData.
    void TransferTypeless(unsigned* byteCount, const char*, UInt32 = 0)
    {
        SInt32 count = static_cast<SInt32>(*byteCount);
        m_Cache.WriteValue(count);
    }

    void Align() { m_Cache.Align(); }
    void AddMetaFlag(UInt32) {}
    void SetVersion(int) {}
    UInt32 GetFlags() const { return m_Flags; }
    UInt32 GetUserData() const { return m_UserData; }
    SInt32 GetTargetPlatform() const { return m_TargetPlatform; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    bool IsRemapPPtrTransfer() const { return false; }
    bool IsTypeTreeBuilder() const { return false; }

private:
    UInt32 m_Flags;
    UInt32 m_UserData = 0;
    BlockCachedWriter m_Cache;
    SInt32 m_TargetPlatform;
    // Not deleted here; while null, references go through the global mapping.
    FileReferenceResolver* m_Resolver = nullptr;
};

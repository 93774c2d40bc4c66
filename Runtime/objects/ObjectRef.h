#pragma once
// Object references: PPtr<T> holds an instance ID; LazyPPtr<T> holds one word
// that is either the object's address (even, non-zero) or instance ID | 1
// until first use. Both serialize as "PPtr<Class>" (m_FileID, m_PathID).
#include <cstdint>
#include <string>

#include "Runtime/objects/Object.h"

namespace objects_detail
{
template<class T>
T* CastChecked(Object* object)
{
    // A typed reference to an object of another class reads as null.
    if (object == nullptr || !object->IsDerivedFrom(T::GetClassIDStatic()))
        return nullptr;
    return static_cast<T*>(object);
}

template<class T>
const char* PPtrTypeString()
{
    static const EngineString name = EngineString("PPtr<") + T::GetClassStringStatic() + ">";
    return name.c_str();
}
} // namespace objects_detail

template<class T>
class PPtr
{
public:
    static constexpr bool kIsTransferPPtr = true;
    typedef T ObjectType;
    static const char* GetTypeString() { return objects_detail::PPtrTypeString<T>(); }

    PPtr() = default;
    explicit PPtr(int instanceID) : m_InstanceID(instanceID) {}
    PPtr(const T* object) : m_InstanceID(object ? static_cast<const Object*>(object)->GetInstanceID() : 0) {}
    template<class U>
    requires std::is_base_of_v<T, U> PPtr(const PPtr<U>& other) : m_InstanceID(other.GetInstanceID()) {}

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }
    // The reference a managed wrapper stands for; empty for null.
    static PPtr FromManaged(void* wrapper) { return PPtr(InstanceIDFromManaged(wrapper)); }

    // 0 gives null; the map; else the persistent manager; else null.
    T* Dereference() const { return objects_detail::CastChecked<T>(DereferenceInstanceID(m_InstanceID)); }
    // Never loads.
    T* FindInMemory() const { return objects_detail::CastChecked<T>(FindObjectByInstanceID(m_InstanceID)); }
    T* operator->() const { return Dereference(); }
    T& operator*() const { return *Dereference(); }
    operator T*() const { return Dereference(); }
    bool IsNull() const { return m_InstanceID == 0; }
    // Whether the reference resolves; false for an empty one.
    bool IsValid() const { return m_InstanceID != 0 && Dereference() != nullptr; }

    friend bool operator==(const PPtr& a, const PPtr& b) { return a.m_InstanceID == b.m_InstanceID; }
    friend bool operator<(const PPtr& a, const PPtr& b) { return a.m_InstanceID < b.m_InstanceID; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferPPtr(*this);
    }

private:
    int m_InstanceID = 0;
};

// The raw word of a lazily resolved reference.
typedef uintptr_t LazyObjectRef;

inline int LazyObjectRefToInstanceID(LazyObjectRef word)
{
    if (word == 0 || (word & 1) != 0)
        return static_cast<int>(static_cast<intptr_t>(word & ~static_cast<uintptr_t>(1)));
    return reinterpret_cast<const Object*>(word)->GetInstanceID();
}

inline LazyObjectRef InstanceIDToLazyObjectRef(int instanceID)
{
    return instanceID == 0 ? 0 : static_cast<LazyObjectRef>(static_cast<intptr_t>(instanceID | 1));
}

template<class T>
class LazyPPtr
{
public:
    static constexpr bool kIsTransferPPtr = true;
    typedef T ObjectType;
    static const char* GetTypeString() { return objects_detail::PPtrTypeString<T>(); }

    LazyPPtr() = default;
    LazyPPtr(T* object) : m_Word(reinterpret_cast<LazyObjectRef>(static_cast<Object*>(object))) {}

    int GetInstanceID() const { return LazyObjectRefToInstanceID(m_Word); }
    void SetInstanceID(int instanceID) { m_Word = InstanceIDToLazyObjectRef(instanceID); }
    bool IsResolved() const { return (m_Word & 1) == 0; }
    LazyObjectRef GetWord() const { return m_Word; }

    // Resolves an ID on first use and keeps the address.
    T* Get() const
    {
        if ((m_Word & 1) != 0)
        {
            T* object = objects_detail::CastChecked<T>(DereferenceInstanceID(GetInstanceID()));
            if (object == nullptr)
                return nullptr;
            m_Word = reinterpret_cast<LazyObjectRef>(static_cast<Object*>(object));
        }
        return reinterpret_cast<T*>(static_cast<Object*>(reinterpret_cast<Object*>(m_Word)));
    }
    // Never loads and never stores.
    T* FindInMemory() const
    {
        if (m_Word == 0)
            return nullptr;
        if ((m_Word & 1) != 0)
            return objects_detail::CastChecked<T>(FindObjectByInstanceID(GetInstanceID()));
        return reinterpret_cast<T*>(static_cast<Object*>(reinterpret_cast<Object*>(m_Word)));
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    operator T*() const { return Get(); }
    bool IsNull() const { return m_Word == 0; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferPPtr(*this);
    }

private:
    mutable LazyObjectRef m_Word = 0;
};

#pragma once
// A reference to an object of a class that an area built after this one
// defines (textures, light probes): it serializes as "PPtr<Name>" like
// PPtr<T> and checks the class by ID when it is followed.
#include <string>

#include "Runtime/objects/Object.h"

template<class Traits>
class ClassNamedPPtr
{
public:
    static constexpr bool kIsTransferPPtr = true;
    static const char* GetTypeString()
    {
        static const std::string name = std::string("PPtr<") + Traits::kClassName + ">";
        return name.c_str();
    }

    ClassNamedPPtr() = default;
    explicit ClassNamedPPtr(int instanceID) : m_InstanceID(instanceID) {}

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }
    bool IsNull() const { return m_InstanceID == 0; }

    // Loads when needed; null when empty, missing or of another class.
    Object* Dereference() const
    {
        Object* object = DereferenceInstanceID(m_InstanceID);
        return object && object->IsDerivedFrom(Traits::kClassID) ? object : nullptr;
    }

    friend bool operator==(const ClassNamedPPtr& a, const ClassNamedPPtr& b)
    {
        return a.m_InstanceID == b.m_InstanceID;
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferPPtr(*this);
    }

private:
    int m_InstanceID = 0;
};

struct Texture2DClass
{
    static constexpr const char* kClassName = "Texture2D";
    static constexpr int kClassID = 28;
};
struct LightProbesClass
{
    static constexpr const char* kClassName = "LightProbes";
    static constexpr int kClassID = 197;
};

typedef ClassNamedPPtr<Texture2DClass> Texture2DRef;
typedef ClassNamedPPtr<LightProbesClass> LightProbesRef;

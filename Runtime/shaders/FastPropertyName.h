#pragma once
// A shader property name interned to a 32-bit id. Built-in device
// parameters carry their table in bits 30-31 and their index below.
#include <cstdint>
#include <string>

#include "Runtime/gfxdevice/BuiltinShaderParams.h"

enum
{
    kShaderPropBuiltinIndexMask = 0x3FFFFFFF,
};

struct FastPropertyName
{
    int index = -1;

    FastPropertyName() = default;
    explicit FastPropertyName(const char* name) { Init(name); }

    // Interns the name (any string, the empty one included) and returns its id.
    int Init(const char* name);
    // Name of the id; "<noninit>" for -1 or an id that names nothing. Valid
    // until CleanupPropertyNames.
    const char* GetName() const;

    bool IsValid() const { return index != -1; }
    bool IsBuiltin() const { return index != -1 && (uint32_t)index >= 0x40000000u; }
    bool IsBuiltinVector() const { return IsBuiltin() && ((uint32_t)index & kBuiltinTagMask) == kBuiltinVectorTag; }
    bool IsBuiltinMatrix() const { return IsBuiltin() && ((uint32_t)index & kBuiltinTagMask) == kBuiltinMatrixTag; }
    bool IsBuiltinTexEnv() const { return IsBuiltin() && ((uint32_t)index & kBuiltinTagMask) == kBuiltinTexEnvTag; }
    int BuiltinIndex() const { return index & kShaderPropBuiltinIndexMask; }

    // Serialized as its name; ids are never written to files.
    static const char* GetTypeString() { return "FastPropertyName"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        std::string name;
        if (!transfer.IsReading())
            name = GetName();
        transfer.Transfer(name, "name");
        if (transfer.IsReading())
            Init(name.c_str());
    }

    friend bool operator==(FastPropertyName a, FastPropertyName b) { return a.index == b.index; }
    friend bool operator!=(FastPropertyName a, FastPropertyName b) { return a.index != b.index; }
    friend bool operator<(FastPropertyName a, FastPropertyName b) { return a.index < b.index; }
};

inline FastPropertyName MakeFastPropertyName(int id)
{
    FastPropertyName n;
    n.index = id;
    return n;
}

// Low 28 bits of the CRC-32 of the name.
uint32_t ComputePropertyNameHash(const char* name);
// Id of an interned name with that hash (the last one in name order), or -1.
int FindPropertyIdByNameHash(uint32_t hash);
// Frees the name table; the plain-id counter keeps counting.
void CleanupPropertyNames();
// Lets the graphics device intern names through this table.
void InstallPropertyNameHook();

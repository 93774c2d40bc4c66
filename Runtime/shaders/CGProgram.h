#pragma once
// A text asset holding shader program source; no behaviour of its own in
// the player.
#include "Runtime/objects/TextAsset.h"

#include <string>

class CGProgram : public TextAsset
{
    DECLARE_OBJECT_CLASS(CGProgram, TextAsset, 109)
    DECLARE_OBJECT_SERIALIZE(CGProgram)
public:
    CGProgram(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label, mode) {}

    EngineString GetDeclaredName() const override { return m_DeclaredName; }

private:
    std::string m_DeclaredName;
};

template<class TransferFunction>
void CGProgram::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// Registers the shader runtime's object classes with the class registry.
void RegisterShaderClassCallbacks();

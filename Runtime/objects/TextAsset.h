#pragma once
// An asset carrying a block of text or bytes; base of MonoScript, Shader
// and CGProgram, which share its storage and text-setting operations.
#include <string_view>

#include "Runtime/objects/NamedObject.h"

class TextAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(TextAsset, NamedObject, 49)
    DECLARE_OBJECT_SERIALIZE(TextAsset)
public:
    TextAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    void FinishLoad(int /*mode*/) override {}

    // Stores the text; unless kept as is, text that is not valid UTF-8 keeps
    // only its bytes up to 126. Always answers true.
    virtual bool SetScript(std::string_view text, bool keepAsIs);
    virtual bool SetScriptDefault(std::string_view text) { return SetScript(text, false); }
    // The name the text declares; empty for a plain text asset.
    virtual EngineString GetDeclaredName() const { return EngineString(); }
    void SetScriptRaw(std::string_view text) { m_Script = text; }

    const EngineString& GetScript() const { return m_Script; }
    const EngineString& GetPathName() const { return m_PathName; }
    void SetPathName(std::string_view path) { m_PathName = path; }

protected:
    EngineString m_PathName;
    EngineString m_Script;
};

template<class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script", kHideInEditorMask);
    transfer.Transfer(m_PathName, "m_PathName", kHideInEditorMask);
}

// Whether the bytes up to the first zero byte are valid UTF-8, as the
// scripting runtime judges text it makes a managed string of.
bool IsValidScriptText(std::string_view text);

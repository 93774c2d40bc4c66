/*
 * Stores a script's text, filtering its bytes when it is not kept as is and fails the UTF-8 check.
 */
#include "Runtime/objects/TextAsset.h"

#include "Runtime/foundation/StringUtils.h"

bool IsValidScriptText(std::string_view text)
{
    // Only the part before the first zero byte is checked; without one, the whole text is.
    const size_t zero = text.find('\0');
    return IsValidUtf8Text(text.substr(0, zero));
}

bool TextAsset::SetScript(std::string_view text, bool keepAsIs)
{
    m_Script = text;
    if (keepAsIs || IsValidScriptText(text))
        return true;
    EngineString cleaned;
    cleaned.reserve(text.size());
    for (char c : text)
    {
        if (static_cast<unsigned char>(c) <= 126)
            cleaned += c;
    }
    m_Script = cleaned;
    return true;
}

#include "Runtime/objects/TextAsset.h"

#include <cstring>

#include "Runtime/foundation/StringUtils.h"

bool IsValidScriptText(const std::string& text)
{
    return IsValidUtf8Text(text.c_str(), std::strlen(text.c_str()));
}

bool TextAsset::SetScript(const std::string& text, bool keepAsIs)
{
    m_Script = text;
    if (keepAsIs || IsValidScriptText(text))
        return true;
    std::string cleaned;
    cleaned.reserve(text.size());
    for (char c : text)
    {
        if (static_cast<unsigned char>(c) <= 126)
            cleaned += c;
    }
    m_Script = cleaned;
    return true;
}

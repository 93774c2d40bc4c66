#include "Runtime/Mono/ScriptingStrings.h"

bool IsAsciiUtf16(const mono_unichar2* units, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (units[i] >= 128)
            return false;
    }
    return true;
}

bool CopyAsciiUtf16(char* destination, const mono_unichar2* units, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (units[i] >= 128)
            return false;
        destination[i] = char(units[i]);
    }
    return true;
}

EngineString ScriptingStringToCpp(MonoString* string)
{
    if (string == nullptr)
        return EngineString();
    int length = mono_string_length(string);
    if (length == 0)
        return EngineString();

    const int kStackCopy = 256;
    if (length <= kStackCopy)
    {
        char buffer[kStackCopy];
        if (CopyAsciiUtf16(buffer, mono_string_chars(string), size_t(length)))
            return EngineString(buffer, size_t(length));
    }

    MonoError error;
    char* utf8 = mono_string_to_utf8_checked(string, &error);
    if (!mono_error_ok(&error))
    {
        mono_error_cleanup(&error);
        return EngineString();
    }
    EngineString result(utf8 ? utf8 : "");
    mono_free(utf8);
    return result;
}

int GetScriptingStringLength(MonoString* string)
{
    return string ? mono_string_length(string) : 0;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8Text(const char* text, size_t n)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    if (s == nullptr)
        return n == 0;
    size_t i = 0;
    while (i < n)
    {
        unsigned char c = s[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        size_t extra;
        unsigned int cp;
        if ((c & 0xE0) == 0xC0)
        {
            extra = 1;
            cp = c & 0x1F;
        }
        else if ((c & 0xF0) == 0xE0)
        {
            extra = 2;
            cp = c & 0x0F;
        }
        else if ((c & 0xF8) == 0xF0)
        {
            extra = 3;
            cp = c & 0x07;
        }
        else
            return false;
        if (i + extra >= n)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        static const unsigned int kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

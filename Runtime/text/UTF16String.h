#pragma once
// Text of the GUI and of text layout as 16-bit units, the units managed
// strings use. Characters outside the basic plane stay surrogate pairs. A
// string owns its buffer or borrows a managed string's characters for the
// length of one internal call.
#include <string_view>

#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/foundation/Types.h"

class UTF16String
{
public:
    UTF16String() = default;
    // Strict UTF-8: an illegal sequence leaves the length 0 (the buffer
    // stays owned). An empty text gives the empty string.
    explicit UTF16String(std::string_view utf8);
    UTF16String(const UInt16* units, int length);
    UTF16String(const UTF16String& other);
    UTF16String(UTF16String&& other) noexcept;
    UTF16String& operator=(const UTF16String& other);
    UTF16String& operator=(UTF16String&& other) noexcept;
    ~UTF16String();

    // Points at the managed string's characters, not owned: valid only while
    // it is alive and unchanged. Null or empty gives the empty string.
    void BorrowFrom(MonoString* string);
    // A new owned copy of these units.
    void Assign(const UInt16* units, int length);
    void Clear();

    // Null for an empty string (or a null buffer); the empty managed string
    // when the runtime refuses the text.
    MonoString* ToManaged() const;

    const UInt16* GetText() const { return m_Text; }
    int GetLength() const { return m_Length; }
    bool IsEmpty() const { return m_Length == 0 || m_Text == nullptr; }
    bool OwnsBuffer() const { return m_Owns; }
    UInt16 operator[](int index) const { return m_Text[index]; }

    friend bool operator==(const UTF16String& a, const UTF16String& b);

private:
    void Release();

    UInt16* m_Text = nullptr;
    int m_Length = 0;
    bool m_Owns = false;
};

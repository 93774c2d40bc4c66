/*
 * Plays parsed tag records onto a stack of complete formats, so closing a tag restores the format
 * that was in effect before it.
 */
#include "Runtime/text/TextFormat.h"

void TextFormatStack::Apply(const TextFormatChange& change)
{
    if (change.IsClosing())
    {
        if (m_Formats.size() > 1)
            m_Formats.pop_back();
        return;
    }
    // Starting from a copy keeps outer settings: a colour tag inside bold has style 1 and the new
    // colour.
    TextFormat format = m_Formats.back();
    if (change.flags & kTextFormatBold)
        format.style |= 1;
    if (change.flags & kTextFormatItalic)
        format.style |= 2;
    if (change.flags & kTextFormatColor)
        format.color = change.color;
    if (change.flags & kTextFormatSize)
        format.size = change.size;
    if (change.flags & kTextFormatMaterial)
        format.material = change.material;
    if (change.flags & kTextFormatImage)
        format.imageRect = change.imageRect;
    m_Formats.push_back(format);
}

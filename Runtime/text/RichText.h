#pragma once
// Rich-text markup: tags in angle brackets ("b", "i", "color", "size",
// "material" and the self-closing "quad") that change the format of the
// characters between an opening and a closing tag. The tags stay in the
// text; layout skips their characters. Markup that does not nest properly
// switches rich text off for the whole text. The text is untrusted (it comes
// from the game server): nothing in it can make the parser read out of
// bounds, overflow or loop.
#include "Runtime/text/TextFormat.h"
#include "Runtime/text/UTF16String.h"

// Tag sizes are kept in this range (0, a size the tag does not give, stays
// 0: the font's own size), so no size can overflow the font's arithmetic or
// grow its texture without bound.
constexpr int kMinRichTextSize = 1;
constexpr int kMaxRichTextSize = 500;

// Appends the records of the text's tags to the list; the size of a "size"
// tag is multiplied by the scale. With improperly nested tags the list is
// left empty.
void ParseRichText(const UTF16String& text, TextFormatChanges& changes, float scale);
void ParseRichText(const UInt16* text, int length, TextFormatChanges& changes, float scale);

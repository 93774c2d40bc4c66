#pragma once
// Fuzz entries of the text area, shared by the libFuzzer programs and the
// tests that replay their seed corpora.
#include <cstddef>
#include <cstdint>

// The bytes as a dynamic font's embedded file: its faces opened, glyphs of
// several sizes, styles and rendering modes rendered and packed.
int FuzzFontFileOneInput(const uint8_t* data, size_t size);

// Bytes as layout settings and UTF-16 text: the markup parsed, the text laid
// out in a dynamic or a static font whose texture caches its glyphs.
int FuzzTextLayoutOneInput(const uint8_t* data, size_t size);

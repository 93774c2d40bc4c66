#pragma once
// Shared set-up of the text tests: the font and texture classes, FreeType,
// and the fixture folder as the only system font folder.
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/text/Font.h"

void InitTextTests();
// The fixture folder as the system font folder again.
void UseFixtureFontFolder();
EngineString TestFontPath(const char* file);
EngineString ReadTestFont(const char* file);

// A dynamic font of a fixture file at a size, with its own texture; free it
// with DestroyTestFont.
Font* NewDynamicTestFont(const char* file, int fontSize);
// A static font whose glyphs are glyphAdvance wide (quads 8 wide, one pixel
// right of the pen, 12 tall from the line's top), whose space is
// spaceAdvance wide, with lines of 20 at size 16 and an ascent of 10.
Font* NewBlockTestFont(float glyphAdvance = 10, float spaceAdvance = 5);
// An empty static font.
Font* NewStaticTestFont();
void DestroyTestFont(Font* font);

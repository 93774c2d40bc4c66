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
// An empty static font.
Font* NewStaticTestFont();
void DestroyTestFont(Font* font);

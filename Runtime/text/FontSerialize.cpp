// The font's transfer functions, instantiated for the four back ends, and
// the class registration.
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/text/Font.h"
#include "Runtime/text/FontFaces.h"

IMPLEMENT_OBJECT_SERIALIZE(Font)

void RegisterFontClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterClassCallbacks(
        kClassFont, [] { RegisterObjectClass<Font>(); }, &InitFontSystem, nullptr, &CleanupFontSystem);
}

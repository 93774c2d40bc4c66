// The transfer functions of the text area's classes, instantiated for the
// four back ends, and their class registrations.
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/text/Font.h"
#include "Runtime/text/FontFaces.h"
#include "Runtime/text/TextMesh.h"

IMPLEMENT_OBJECT_SERIALIZE(Font)
IMPLEMENT_OBJECT_SERIALIZE(TextMesh)

void RegisterFontClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterClassCallbacks(
        kClassFont, [] { RegisterObjectClass<Font>(); }, &InitFontSystem, nullptr, &CleanupFontSystem);
}

void RegisterTextClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterFontClasses();
    RegisterClassCallbacks(kClassTextMesh, &TextMesh::RegisterClass, nullptr, nullptr, nullptr);
}

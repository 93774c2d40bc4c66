/*
 * Holds one process-wide cursor image, allocated at the first non-null texture and handed out by
 * value.
 */
#include "Runtime/objects/CursorRegistry.h"

#include <memory>

namespace
{
std::unique_ptr<CursorImage> g_Registry;
}

void SetCursorImage(Object* texture, float hotspotX, float hotspotY)
{
    if (texture == nullptr)
    {
        if (g_Registry)
            *g_Registry = CursorImage();
        return;
    }
    if (!g_Registry)
        g_Registry = std::make_unique<CursorImage>();
    // Keeping the instance ID instead of the pointer leaves nothing dangling when the texture is
    // destroyed.
    g_Registry->textureID = texture->GetInstanceID();
    g_Registry->hotspot = Vector2f(hotspotX, hotspotY);
}

CursorImage GetCursorImage()
{
    return g_Registry ? *g_Registry : CursorImage();
}

bool HasCursorRegistry()
{
    return g_Registry != nullptr;
}

void CleanupCursorRegistry()
{
    g_Registry.reset();
}

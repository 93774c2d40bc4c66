/*
 * Connects the player to optional modules through process-wide slots, a table of loop hooks and a
 * list of native plugins. Modules register themselves, and callers fetch the slot and test it for
 * null before use. It also offers box tests for ray-cast code and sends render events to the
 * plugins while a graphics device exists.
 */
#include "Runtime/player/ModuleInterfaces.h"

#include <cmath>
#include <limits>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/player/ManagerServices.h"

namespace
{
IAudio* g_Audio = nullptr;
IPhysics* g_Physics = nullptr;
IRaycast* g_Raycast = nullptr;
ITerrainManager* g_Terrain = nullptr;
IAnimation* g_Animation = nullptr;
IAnimationStateNetworkProvider* g_AnimationNetwork = nullptr;
IPhysics2D* g_Physics2D = nullptr;
PlayerLoopHooks g_LoopHooks;

DynamicArray<NativePluginEntry>& Plugins()
{
    // Built on first use, so a plugin can register before this file's own globals are initialised.
    static DynamicArray<NativePluginEntry> plugins(kMemDynamicArray);
    return plugins;
}
} // namespace

IAudio* GetIAudio()
{
    return g_Audio;
}
void SetIAudio(IAudio* audio)
{
    g_Audio = audio;
}
IPhysics* GetIPhysics()
{
    return g_Physics;
}
void SetIPhysics(IPhysics* physics)
{
    g_Physics = physics;
}
IRaycast* GetIRaycast()
{
    return g_Raycast;
}
void SetIRaycast(IRaycast* raycast)
{
    g_Raycast = raycast;
}
ITerrainManager* GetITerrainManager()
{
    return g_Terrain;
}
void SetITerrainManager(ITerrainManager* terrain)
{
    g_Terrain = terrain;
}
IAnimation* GetIAnimation()
{
    return g_Animation;
}
void SetIAnimation(IAnimation* animation)
{
    g_Animation = animation;
}
IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider()
{
    return g_AnimationNetwork;
}
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider)
{
    g_AnimationNetwork = provider;
}
IPhysics2D* GetIPhysics2D()
{
    return g_Physics2D;
}
void SetIPhysics2D(IPhysics2D* physics2D)
{
    g_Physics2D = physics2D;
}

SegmentBounds ComputeSegmentListBounds(const std::vector<RaycastSegment>& segments)
{
    const float inf = std::numeric_limits<float>::infinity();
    SegmentBounds bounds;
    // Starting inverted lets the first point set both corners, with no special case for it.
    bounds.minimum = Vector3f(inf, inf, inf);
    bounds.maximum = Vector3f(-inf, -inf, -inf);
    auto widen = [&bounds](const Vector3f& p) {
        bounds.minimum.x = std::min(bounds.minimum.x, p.x);
        bounds.minimum.y = std::min(bounds.minimum.y, p.y);
        bounds.minimum.z = std::min(bounds.minimum.z, p.z);
        bounds.maximum.x = std::max(bounds.maximum.x, p.x);
        bounds.maximum.y = std::max(bounds.maximum.y, p.y);
        bounds.maximum.z = std::max(bounds.maximum.z, p.z);
    };
    for (const RaycastSegment& s : segments)
    {
        widen(s.start);
        widen(s.end);
    }
    return bounds;
}

// Compares axis-aligned boxes only, so true means a possible hit: a diagonal segment can miss a
// box that its own box overlaps.
bool SegmentBoxOverlapsAny(const RaycastSegment& segment, const SegmentBounds* boxes, int count)
{
    const float center[3] = {(segment.start.x + segment.end.x) * 0.5f, (segment.start.y + segment.end.y) * 0.5f,
                             (segment.start.z + segment.end.z) * 0.5f};
    // The absolute value makes the half sizes independent of the segment's direction.
    const float extent[3] = {std::fabs(segment.end.x - segment.start.x) * 0.5f,
                             std::fabs(segment.end.y - segment.start.y) * 0.5f,
                             std::fabs(segment.end.z - segment.start.z) * 0.5f};
    for (int i = 0; i < count; ++i)
    {
        const SegmentBounds& box = boxes[i];
        const float boxMin[3] = {box.minimum.x, box.minimum.y, box.minimum.z};
        const float boxMax[3] = {box.maximum.x, box.maximum.y, box.maximum.z};
        bool overlaps = true;
        // Boxes overlap when they do so on all three axes, and touching counts. On one axis, a
        // segment from 4 to 0 has center 2 and extent 2, so it covers 0 to 4 and meets a box
        // starting at 4. The inverted infinite box of an empty list matches no finite segment.
        for (int k = 0; k < 3 && overlaps; ++k)
            overlaps = center[k] + extent[k] >= boxMin[k] && center[k] - extent[k] <= boxMax[k];
        if (overlaps)
            return true;
    }
    return false;
}

PlayerLoopHooks& GetPlayerLoopHooks()
{
    // Returned by reference so that modules can write their entries in place.
    return g_LoopHooks;
}

void RegisterNativePlugin(const NativePluginEntry& plugin)
{
    // Duplicates are not filtered: a plugin registered twice gets each event twice.
    Plugins().push_back(plugin);
}

void ClearNativePlugins()
{
    // Forgets the entries only; the plugin handles are not closed.
    Plugins().clear();
}

void InvokePluginRenderEvents(int eventID)
{
    if (!ManagerIsGfxDeviceCreated())
        return;
    const PlayerManagerServices& services = GetPlayerManagerServices();
    for (const NativePluginEntry& plugin : Plugins())
    {
        // Skipped before the device hooks, so a plugin without a callback causes no preparation
        // work.
        if (plugin.renderEvent == nullptr)
            continue;
        // Preparation and completion run around each plugin separately, not once around the whole
        // loop.
        if (services.beforePluginEvent)
            services.beforePluginEvent();
        plugin.renderEvent(eventID);
        if (services.afterPluginEvent)
            services.afterPluginEvent();
    }
}

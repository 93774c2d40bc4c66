/*
 * Keeps the on-screen and off-screen cameras as instance IDs, renders each list in depth order and
 * holds the renderables and callbacks that take part in a camera's rendering. IDs are resolved at
 * each use, so a camera destroyed by a script turns into null instead of a dangling pointer. While
 * a list is being rendered, adds and removes go into pending lists, and ApplyPendingChanges
 * replays them once the rendering flag is cleared. The create function must have run before
 * GetCameraRegistry is used, as that one dereferences the global unchecked.
 */
#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/meshes/culling/SceneNodeRegistry.h"

#include <algorithm>

#include "Runtime/camera/Camera.h"
#include "Runtime/objects/Object.h"

namespace
{
CameraRegistry* g_CameraRegistry = nullptr;

Camera* ResolveCamera(int id)
{
    Object* o = id != 0 ? FindObjectByInstanceID(id) : nullptr;
    return o && o->IsDerivedFrom(Camera::kClassID) ? static_cast<Camera*>(o) : nullptr;
}

// Removes every occurrence, so callers may use it whether the ID is present, absent or queued
// twice.
void EraseAll(std::vector<int>& list, int id)
{
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}
} // namespace

CameraRegistry& GetCameraRegistry()
{
    return *g_CameraRegistry;
}

CameraRegistry* GetCameraRegistryPtr()
{
    return g_CameraRegistry;
}

void CreateCameraRegistry()
{
    // A second call keeps the existing registry and its cameras.
    if (!g_CameraRegistry)
        g_CameraRegistry = new CameraRegistry();
}

void DestroyCameraRegistry()
{
    delete g_CameraRegistry;
    // Reset so that GetCameraRegistryPtr reports null and a later create starts afresh.
    g_CameraRegistry = nullptr;
}

void PrepareRenderersForRendering()
{
    // Particle jobs and culling-scene registrations join here once those systems exist.
}

CameraRegistry::~CameraRegistry()
{
    m_OnScreenCameras.clear();
    m_OffScreenCameras.clear();
    m_PendingAdds.clear();
    m_PendingRemoves.clear();
    m_Renderables.clear();
    m_RenderObjectCallbacks.clear();
}

Camera* CameraRegistry::GetCurrentCamera() const
{
    return ResolveCamera(m_CurrentCamera);
}

void CameraRegistry::SetCurrentCamera(Camera* camera)
{
    m_CurrentCamera = camera ? camera->GetInstanceID() : 0;
}

// Also serves to move a camera already listed, for instance after its depth or target changed: it
// is erased everywhere and inserted again.
void CameraRegistry::AddCamera(Camera* camera)
{
    if (!camera)
        return;
    const int id = camera->GetInstanceID();
    if (m_IsRendering)
    {
        // The latest request wins: an add cancels a queued remove, and RemoveCamera cancels a
        // queued add, so an ID never waits in both lists.
        EraseAll(m_PendingRemoves, id);
        m_PendingAdds.push_back(id);
        return;
    }
    EraseAll(m_PendingAdds, id);
    EraseAll(m_PendingRemoves, id);
    EraseAll(m_OnScreenCameras, id);
    EraseAll(m_OffScreenCameras, id);

    std::vector<int>& list = camera->GetTargetTexture() ? m_OffScreenCameras : m_OnScreenCameras;
    const float depth = camera->GetDepth();
    auto it = list.begin();
    // Stops at the first greater depth, so equal depths keep the order of adding. Adding depth 1
    // to {0, 1, 1, 2} inserts it just before the 2. IDs that no longer resolve are stepped over.
    for (; it != list.end(); ++it)
    {
        Camera* other = ResolveCamera(*it);
        if (other && other->GetDepth() > depth)
            break;
    }
    list.insert(it, id);
}

void CameraRegistry::RemoveCamera(Camera* camera)
{
    if (!camera)
        return;
    const int id = camera->GetInstanceID();
    EraseAll(m_PendingAdds, id);
    EraseAll(m_PendingRemoves, id);
    if (m_IsRendering)
        m_PendingRemoves.push_back(id);
    else
    {
        EraseAll(m_OnScreenCameras, id);
        EraseAll(m_OffScreenCameras, id);
    }
    // The current camera falls back to the first on-screen one, or to none when that list is
    // empty.
    if (m_CurrentCamera == id)
        m_CurrentCamera = m_OnScreenCameras.empty() ? 0 : m_OnScreenCameras.front();
}

// Must run with m_IsRendering already false; otherwise the add and remove calls would queue
// everything again. Removes are replayed before adds.
void CameraRegistry::ApplyPendingChanges()
{
    std::vector<int> removes;
    // Swapped out because RemoveCamera edits m_PendingRemoves itself, which would invalidate the
    // loop's iterators.
    removes.swap(m_PendingRemoves);
    for (int id : removes)
    {
        if (Camera* camera = ResolveCamera(id))
            RemoveCamera(camera);
        else
        {
            // A destroyed camera still leaves the lists.
            EraseAll(m_OnScreenCameras, id);
            EraseAll(m_OffScreenCameras, id);
        }
    }
    std::vector<int> adds;
    adds.swap(m_PendingAdds);
    // A camera destroyed since it was queued resolves to null, which AddCamera ignores.
    for (int id : adds)
        AddCamera(ResolveCamera(id));
}

// The results live for this one camera and free their lists on return. If the cull bailed out,
// Render sees unculled results and does nothing.
void CameraRegistry::RenderOneCamera(Camera* camera)
{
    CullResults results;
    if (camera->GetEnabled())
        camera->Cull(results);
    // "OnPreCull" may have disabled it.
    if (camera->GetEnabled())
        camera->Render(results, kRenderFlagSetRenderTarget);
}

void CameraRegistry::RenderOffscreenCameras()
{
    m_IsRendering = true;
    // Each camera's setup overwrites the current pixel rect, so the value from before is put back
    // for the on-screen pass.
    const IntRect savedPixelRect = m_CurrentPixelRect;
    const std::vector<int> cameras = m_OffScreenCameras;
    for (int id : cameras)
    {
        Camera* camera = ResolveCamera(id);
        SetCurrentCamera(camera);
        if (camera)
            RenderOneCamera(camera);
    }
    m_CurrentPixelRect = savedPixelRect;
    m_IsRendering = false;
    ApplyPendingChanges();
}

void CameraRegistry::RenderCameras()
{
    m_IsRendering = true;
    const std::vector<int> cameras = m_OnScreenCameras;
    for (int id : cameras)
    {
        Camera* camera = ResolveCamera(id);
        SceneNodeRegistry* scene = GetSceneNodeRegistryPtr();
        // Done before each camera, not once per frame, since scripts run by the previous one may
        // have changed the scene.
        if (scene)
            scene->RebuildIfNeeded();
        SetCurrentCamera(camera);
        // Stereo is never on for this platform's screens (tests force it).
        if (camera && camera->GetEnabled() && camera->IsStereoEnabled())
            camera->RenderStereo(kRenderFlagSetRenderTarget);
        else if (camera)
            RenderOneCamera(camera);
        // Removals queued while the camera's scripts ran apply now.
        if ((scene = GetSceneNodeRegistryPtr()) != nullptr)
            scene->ApplyPendingRemovals();
    }
    m_IsRendering = false;
    ApplyPendingChanges();
}

void CameraRegistry::SetScreenViewportRect(const Rectf& rect)
{
    m_ScreenRect = rect;
    // Cameras with an aspect set by hand keep it.
    for (int id : m_OnScreenCameras)
        if (Camera* camera = ResolveCamera(id); camera && camera->IsImplicitAspect())
            camera->ResetAspect();
}

void CameraRegistry::AddRenderable(Renderable* renderable, int queue)
{
    // multimap::insert places equal keys after the existing ones.
    m_Renderables.insert(std::make_pair(queue, renderable));
}

void CameraRegistry::RemoveRenderable(Renderable* renderable)
{
    // Takes the object out of every queue it was added to; erase returns the next iterator, which
    // keeps the walk valid.
    for (auto it = m_Renderables.begin(); it != m_Renderables.end();)
        it = it->second == renderable ? m_Renderables.erase(it) : std::next(it);
}

void CameraRegistry::AddRenderObjectCallback(RenderObjectCallback* callback)
{
    m_RenderObjectCallbacks.push_back(callback);
}

void CameraRegistry::RemoveRenderObjectCallback(RenderObjectCallback* callback)
{
    auto drop = [callback](std::vector<RenderObjectCallback*>& list) {
        list.erase(std::remove(list.begin(), list.end(), callback), list.end());
    };
    // Both lists are searched, since during InvokeOnRenderObject a callback may sit in either one.
    drop(m_RenderObjectCallbacks);
    drop(m_InvokingCallbacks);
}

void CameraRegistry::InvokeOnRenderObject()
{
    if (m_RenderObjectCallbacks.empty())
        return;
    // Components added during the calls wait for the next camera; removed
    // ones leave whichever list holds them.
    m_InvokingCallbacks.swap(m_RenderObjectCallbacks);
    m_RenderObjectCallbacks.clear();
    // Always takes the front instead of holding an iterator, because a callback may remove others
    // from this list while it runs.
    while (!m_InvokingCallbacks.empty())
    {
        RenderObjectCallback* callback = m_InvokingCallbacks.front();
        m_InvokingCallbacks.erase(m_InvokingCallbacks.begin());
        // Put back before the call, so a callback that removes itself from inside OnRenderObject
        // is really gone afterwards.
        m_RenderObjectCallbacks.push_back(callback);
        callback->OnRenderObject();
    }
}

int CameraRegistry::GetAllCamerasCount() const
{
    return (int)(m_OnScreenCameras.size() + m_OffScreenCameras.size());
}

std::vector<Camera*> CameraRegistry::GetAllCameras() const
{
    std::vector<Camera*> out;
    out.reserve(m_OnScreenCameras.size() + m_OffScreenCameras.size());
    for (int id : m_OnScreenCameras)
        out.push_back(ResolveCamera(id));
    for (int id : m_OffScreenCameras)
        out.push_back(ResolveCamera(id));
    return out;
}

bool CameraRegistry::GetAllCameras(Camera** out, int capacity, const char** error) const
{
    // Nothing is written to the array when it is too short; a partial fill never happens.
    if (capacity < GetAllCamerasCount())
    {
        if (error)
            *error = "Passed in array to fill with cameras is to small to hold the number of cameras. Use "
                     "Camera.allCamerasCount to get the needed size.";
        return false;
    }
    const std::vector<Camera*> all = GetAllCameras();
    std::copy(all.begin(), all.end(), out);
    return true;
}

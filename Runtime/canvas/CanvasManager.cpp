/*
 * Keeps one process-wide list of root canvases and runs the frame's canvas passes over it. The
 * free functions at the end are the entry points: they update rects, then align camera canvases,
 * let managed code rebuild and queue the canvases, and finally draw the overlays. Beside the list,
 * a map holds the renderers waiting for a sync; renderers add themselves and SyncDirtyRenderers
 * drains one canvas's set. List and map hold bare pointers, so canvases and renderers must be
 * taken out before they are destroyed.
 */
#include "Runtime/canvas/CanvasManager.h"

#include <algorithm>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/canvas/Canvas.h"
#include "Runtime/canvas/CanvasRenderer.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/RuntimePropertySheet.h"

namespace
{
LabelledPtr<CanvasManager, kMemDefault> g_CanvasManager;

void SetGUIZTestMode(float mode)
{
    // The property is global and keeps its value after a pass, so each pass that queues or draws
    // canvases sets its own mode first.
    if (Lumaform::RuntimePropertySheet* global = Lumaform::GetGlobalProperties())
        global->SetFloat(FastPropertyName("kavra_GUIZTestMode"), mode);
}

// Less-than of the registry's order for two canvases of one render mode.
bool CanvasDrawsBefore(UI::Canvas* a, UI::Canvas* b)
{
    const int modeA = a->GetRenderMode(), modeB = b->GetRenderMode();
    if (modeA != modeB)
        return modeA < modeB;
    // Farther canvases come first: a plane distance of 100 sorts before 10.
    if (modeA == UI::kScreenSpaceCamera)
        return a->GetPlaneDistance() > b->GetPlaneDistance();
    if (modeA == UI::kScreenSpaceOverlay)
        return a->GetSortingOrder() < b->GetSortingOrder();
    // World-space canvases compare equal, and std::sort is not stable, so their order among
    // themselves is not fixed.
    return false;
}
} // namespace

void CreateCanvasManager()
{
    // A repeated call keeps the existing manager with its list and pending renderers.
    if (!g_CanvasManager)
        g_CanvasManager = MakeLabelled<CanvasManager, kMemDefault>();
}

void DestroyCanvasManager()
{
    g_CanvasManager.reset();
}

CanvasManager* GetCanvasManagerPtr()
{
    return g_CanvasManager.get();
}

CanvasManager& GetCanvasManager()
{
    // Dereferences without a check, so call it only between creation and destruction; elsewhere
    // use the pointer form.
    return *g_CanvasManager;
}

void CanvasManager::AddCanvas(UI::Canvas& canvas)
{
    if (canvas.GetRenderMode() == UI::kScreenSpaceOverlay)
    {
        // The strict comparison keeps equal orders in insertion order: among overlays of orders 1,
        // 3 and 3, a new 3 goes last and a new 2 goes before the first 3.
        auto it = std::find_if(m_Canvases.begin(), m_Canvases.end(),
                               [&](UI::Canvas* c) { return c->GetSortingOrder() > canvas.GetSortingOrder(); });
        m_Canvases.insert(it, &canvas);
    }
    else
        m_Canvases.push_back(&canvas);
}

void CanvasManager::RemoveCanvas(UI::Canvas& canvas)
{
    auto it = std::find(m_Canvases.begin(), m_Canvases.end(), &canvas);
    if (it != m_Canvases.end())
        m_Canvases.erase(it);
    m_DirtyRenderers.erase(&canvas);
}

int CanvasManager::GetCanvasIndex(const UI::Canvas& canvas) const
{
    auto it = std::find(m_Canvases.begin(), m_Canvases.end(), &canvas);
    return int(it - m_Canvases.begin());
}

void CanvasManager::SortCanvases()
{
    if (!m_Canvases.empty())
        std::sort(m_Canvases.begin(), m_Canvases.end(), CanvasDrawsBefore);
}

void CanvasManager::AddDirtyRenderer(UI::Canvas* canvas, UI::CanvasRenderer& renderer)
{
    // A renderer without a canvas is not queued, but its dirty bits stay set in the renderer. The
    // set folds repeated marks into one sync.
    if (canvas != nullptr)
        m_DirtyRenderers[canvas].insert(&renderer);
}

void CanvasManager::RemoveDirtyRenderer(UI::Canvas* canvas, UI::CanvasRenderer& renderer)
{
    if (canvas != nullptr)
        m_DirtyRenderers[canvas].erase(&renderer);
}

void CanvasManager::SyncDirtyRenderers(UI::Canvas* canvas)
{
    if (canvas == nullptr)
        return;
    auto it = m_DirtyRenderers.find(canvas);
    if (it == m_DirtyRenderers.end())
        return;
    // A sync may register again (nothing else): work on a copy.
    std::set<UI::CanvasRenderer*> renderers;
    // The map entry stays with an empty set, so a renderer that registers during the loop is kept
    // for the next sync.
    renderers.swap(it->second);
    for (UI::CanvasRenderer* renderer : renderers)
        renderer->SyncToCanvas();
}

void CanvasManager::ForgetCanvas(UI::Canvas& canvas)
{
    m_DirtyRenderers.erase(&canvas);
}

void CanvasManager::ForgetRenderer(UI::CanvasRenderer& renderer)
{
    for (auto& [canvas, renderers] : m_DirtyRenderers)
        renderers.erase(&renderer);
}

void CanvasManager::UpdateRectTransforms()
{
    // Indexing and rereading the size stays valid if a canvas call changes the list, where an
    // iterator could dangle.
    for (size_t i = 0; i < m_Canvases.size(); ++i)
        m_Canvases[i]->UpdateCanvasRectTransform(false);
}

void CanvasManager::AlignCameraCanvases()
{
    for (size_t i = 0; i < m_Canvases.size(); ++i)
        if (m_Canvases[i]->GetRenderMode() == UI::kScreenSpaceCamera)
            m_Canvases[i]->ApplyCameraAlignment();
}

void CanvasManager::QueueWorldSpaceCanvases()
{
    SetGUIZTestMode(4);
    int drawIndex = 0;
    for (size_t i = 0; i < m_Canvases.size(); ++i)
        if (m_Canvases[i]->GetRenderMode() == UI::kWorldSpace)
            m_Canvases[i]->RenderForCamera(nullptr, drawIndex);
}

void CanvasManager::QueueScreenSpaceCameraCanvases()
{
    SetGUIZTestMode(4);
    int drawIndex = 0;
    for (size_t i = 0; i < m_Canvases.size(); ++i)
        if (m_Canvases[i]->GetRenderMode() == UI::kScreenSpaceCamera)
            m_Canvases[i]->RenderForCamera(m_Canvases[i]->GetCamera(), drawIndex);
}

void CanvasManager::QueueCanvasesForCamera(Camera& camera)
{
    SetGUIZTestMode(4);
    int drawIndex = 0;
    for (size_t i = 0; i < m_Canvases.size(); ++i)
    {
        UI::Canvas* canvas = m_Canvases[i];
        const int mode = canvas->GetRenderMode();
        // World-space canvases are queued whichever camera is given; camera canvases only for
        // their own.
        if (mode == UI::kWorldSpace || (mode == UI::kScreenSpaceCamera && canvas->GetCamera() == &camera))
            canvas->RenderForCamera(&camera, drawIndex);
    }
}

void CanvasManager::RenderOverlays()
{
    GfxDevice* device = CurrentGfxDevice();
    if (device == nullptr)
        return;
    // Overlays cover the whole screen viewport, whatever viewport the previous drawing left.
    // Without a registry the current one stays.
    if (CameraRegistry* cameras = GetCameraRegistryPtr())
    {
        IntRect viewport = RoundRectToInt(cameras->GetScreenViewportRect());
        FlipScreenRectIfNeeded(*device, viewport);
        device->SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    }
    SetGUIZTestMode(8);
    for (size_t i = 0; i < m_Canvases.size(); ++i)
        if (m_Canvases[i]->GetRenderMode() == UI::kScreenSpaceOverlay)
            m_Canvases[i]->RenderOverlay();
}

void SendWillRenderCanvases()
{
    if (GetMonoManagerPtr() == nullptr)
        return;
    ScriptingInvocation invocation("KavraEngine.dll", "KavraEngine", "Canvas", "SendWillRenderCanvases");
    // A missing managed method just skips the callback, and the caller carries on with its passes.
    if (invocation.method.method == nullptr)
        return;
    MonoObject* exception = nullptr;
    invocation.Invoke(&exception);
}

void CanvasUpdateRectTransforms()
{
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->UpdateRectTransforms();
}

void CanvasPrepareForCameras()
{
    CanvasManager* manager = GetCanvasManagerPtr();
    if (manager == nullptr)
        return;
    // Alignment comes first so that scripts see the canvases in place, and scripts run before
    // queueing so that their changes can reach this render.
    manager->AlignCameraCanvases();
    SendWillRenderCanvases();
    manager->QueueWorldSpaceCanvases();
    manager->QueueScreenSpaceCameraCanvases();
}

void CanvasRenderOverlays()
{
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->RenderOverlays();
}

void CanvasPrepareForStandaloneRender(Camera& camera)
{
    CanvasManager* manager = GetCanvasManagerPtr();
    if (manager == nullptr)
        return;
    // Same order as the frame's own preparation, but queued for one camera; overlay canvases are
    // left out.
    manager->AlignCameraCanvases();
    SendWillRenderCanvases();
    manager->QueueCanvasesForCamera(camera);
}

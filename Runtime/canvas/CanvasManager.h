#pragma once
// The registry of the canvases drawn as roots, with the renderers of each
// canvas whose changes are not yet in its records, and the per-frame canvas
// passes that the player loop runs.
#include <map>
#include <set>

#include "Runtime/foundation/DynamicArray.h"

class Camera;

namespace UI
{
class Canvas;
class CanvasRenderer;
} // namespace UI

class CanvasManager
{
public:
    // Overlay canvases go before the first listed canvas of a greater
    // sorting order; the others are appended.
    void AddCanvas(UI::Canvas& canvas);
    void RemoveCanvas(UI::Canvas& canvas);
    // The list's length when the canvas is not listed.
    int GetCanvasIndex(const UI::Canvas& canvas) const;
    void SortCanvases();
    const DynamicArray<UI::Canvas*>& GetCanvases() const { return m_Canvases; }

    void AddDirtyRenderer(UI::Canvas* canvas, UI::CanvasRenderer& renderer);
    void RemoveDirtyRenderer(UI::Canvas* canvas, UI::CanvasRenderer& renderer);
    void SyncDirtyRenderers(UI::Canvas* canvas);
    // A destroyed canvas's entry goes; its renderers find it no more.
    void ForgetCanvas(UI::Canvas& canvas);
    // A destroyed renderer leaves every canvas's set, whichever canvas it
    // was registered with.
    void ForgetRenderer(UI::CanvasRenderer& renderer);

    // The passes, in the order the frame runs them.
    void UpdateRectTransforms();
    void AlignCameraCanvases();
    void QueueWorldSpaceCanvases();
    void QueueScreenSpaceCameraCanvases();
    // A script's render of one camera.
    void QueueCanvasesForCamera(Camera& camera);
    void RenderOverlays();

private:
    DynamicArray<UI::Canvas*> m_Canvases{kMemDynamicArray};
    std::map<UI::Canvas*, std::set<UI::CanvasRenderer*>> m_DirtyRenderers;
};

void CreateCanvasManager();
void DestroyCanvasManager();
// Null before the Canvas class initialises and after it is cleaned up.
CanvasManager* GetCanvasManagerPtr();
CanvasManager& GetCanvasManager();

// Lets the managed UI rebuild: the static "KavraEngine.Canvas.SendWillRenderCanvases".
void SendWillRenderCanvases();

// The frame's canvas passes, called by the player loop: early in the frame;
// after LateUpdate and the message delivery; and after the cameras.
void CanvasUpdateRectTransforms();
void CanvasPrepareForCameras();
void CanvasRenderOverlays();
// Before a script renders one camera by hand: its canvases are queued for it.
void CanvasPrepareForStandaloneRender(Camera& camera);

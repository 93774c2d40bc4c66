#pragma once
// The one process-wide list of cameras that render each frame: off-screen
// cameras first, then on-screen ones, each in ascending depth. Membership
// changes made while it renders wait until the walk has ended.
#include <functional>
#include <map>
#include <vector>

#include "Runtime/foundation/math/Rect.h"

class Camera;

// An object that draws itself inside a render loop at a queue position.
class Renderable
{
public:
    virtual ~Renderable() = default;
    virtual void RenderRenderable(Camera& camera) = 0;
};

// A script component told after each camera has rendered.
class RenderObjectCallback
{
public:
    virtual ~RenderObjectCallback() = default;
    virtual void OnRenderObject() = 0;
};

struct IntRect
{
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const IntRect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

class CameraRegistry
{
public:
    CameraRegistry() = default;
    ~CameraRegistry();

    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    void ApplyPendingChanges();
    void RenderOffscreenCameras();
    void RenderCameras();

    void SetScreenViewportRect(const Rectf& rect);
    const Rectf& GetScreenViewportRect() const { return m_ScreenRect; }
    const IntRect& GetCurrentPixelRect() const { return m_CurrentPixelRect; }
    void SetCurrentPixelRect(const IntRect& r) { m_CurrentPixelRect = r; }

    Camera* GetCurrentCamera() const;
    void SetCurrentCamera(Camera* camera);

    void AddRenderable(Renderable* renderable, int queue);
    void RemoveRenderable(Renderable* renderable);
    const std::multimap<int, Renderable*>& GetRenderables() const { return m_Renderables; }

    void AddRenderObjectCallback(RenderObjectCallback* callback);
    void RemoveRenderObjectCallback(RenderObjectCallback* callback);
    void InvokeOnRenderObject();

    // Script queries: on-screen cameras first; destroyed entries stay null.
    int GetAllCamerasCount() const;
    std::vector<Camera*> GetAllCameras() const;
    // False (with the scripting error text in error) when the array is too short.
    bool GetAllCameras(Camera** out, int capacity, const char** error) const;

    const std::vector<int>& GetOnScreenCameraIDs() const { return m_OnScreenCameras; }
    const std::vector<int>& GetOffScreenCameraIDs() const { return m_OffScreenCameras; }
    bool IsRendering() const { return m_IsRendering; }

private:
    void RenderOneCamera(Camera* camera);

    int m_CurrentCamera = 0;
    std::vector<int> m_OnScreenCameras;
    std::vector<int> m_OffScreenCameras;
    std::vector<int> m_PendingAdds;
    std::vector<int> m_PendingRemoves;
    bool m_IsRendering = false;
    Rectf m_ScreenRect = Rectf(0, 0, 128, 128);
    IntRect m_CurrentPixelRect = {0, 0, 128, 128};
    std::multimap<int, Renderable*> m_Renderables;
    std::vector<RenderObjectCallback*> m_RenderObjectCallbacks;
    std::vector<RenderObjectCallback*> m_InvokingCallbacks;
};

// Null before the graphics settings class initialises and after its clean-up.
CameraRegistry& GetCameraRegistry();
CameraRegistry* GetCameraRegistryPtr();
void CreateCameraRegistry();
void DestroyCameraRegistry();

// Waits for work that renderers depend on before a render outside the frame.
void PrepareRenderersForRendering();

#pragma once
// Lens flares: screen-facing sprites along the line from a light through the
// view centre. Lens flare components and lights keep one record each in the
// flare manager; every camera with a flare layer fades the records in and
// out by visibility and draws them with "Hidden/Internal-Flare".
#include <map>
#include <vector>

#include "Runtime/camera/Camera.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Vector3.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/ObjectRef.h"

class Camera;
class Texture;
struct ChannelBindings;
namespace Kavra
{
class Material;
}

struct FlareElement
{
    unsigned m_ImageIndex = 0;
    // 0 at the light, 1 at the view centre, 2 mirrored through it.
    float m_Position = 0;
    float m_Size = 0.5f;
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 0);
    bool m_UseLightColor = true;
    bool m_Rotate = false;
    bool m_Zoom = true;
    bool m_Fade = true;

    static const char* GetTypeString() { return "FlareElement"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class Flare : public NamedObject
{
    DECLARE_OBJECT_CLASS(Flare, NamedObject, 121)
    DECLARE_OBJECT_SERIALIZE(Flare)
public:
    Flare(MemoryLabel label, ObjectCreationMode mode);
    void ResetToDefaults() override;
    void FinishLoad(int mode) override;

    Texture* GetTexture() const;
    // Image n of the texture layout as (u0, u1, a, b), a and b measured from
    // the top of the texture, inset by the half-texel size.
    void GetImageRect(unsigned image, float& u0, float& u1, float& a, float& b);

    PPtr<Texture> m_FlareTexture;
    int m_TextureLayout = 0;
    std::vector<FlareElement> m_Elements;
    bool m_UseFog = true;

private:
    float m_HalfTexelX = 0, m_HalfTexelY = 0;
};

struct FlareRecord
{
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
    // World position, or the direction the light points to when directional.
    Vector3f position = Vector3f(0, 0, 0);
    int flare = 0;
    UInt32 layerMask = 0xFFFFFFFFu;
    // Layers whose colliders do not hide the flare.
    UInt32 ignoreLayers = 0xFFFFFFFFu;
    float brightness = 0;
    float fadeSpeed = 3.0f;
    bool directional = false;
    bool used = true;
};

class FlareManager
{
public:
    int AddFlare();
    void UpdateFlare(int handle, Object* flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBAf& color, float fadeSpeed, UInt32 layerMask, UInt32 ignoreLayers);
    void DeleteFlare(int handle);
    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);

    // Steps the camera's fades towards visibility; deltaTime is the frame's
    // (1 outside play mode).
    void UpdateFades(Camera& camera, float deltaTime);
    // Fades and draws for the camera registry's current camera.
    void RenderFlares();

    const std::vector<FlareRecord>& GetFlares() const { return m_Flares; }
    // Null when the camera has no flare layer.
    const std::vector<float>* GetFades(const Camera* camera) const;
    Kavra::Material* GetMaterial();
    // Forgets the material (class clean-up and tests).
    void CleanupMaterial();

private:
    void DrawFlare(Flare& flare, const Vector3f& viewPoint, float brightness, const FlareRecord& record,
                   const ChannelBindings& channels);

    std::vector<FlareRecord> m_Flares;
    std::map<const Camera*, std::vector<float>> m_CameraFades;
    int m_Material = 0;
};

FlareManager& GetFlareManager();

class LensFlare : public Behaviour
{
    DECLARE_OBJECT_CLASS(LensFlare, Behaviour, 123)
    DECLARE_OBJECT_SERIALIZE(LensFlare)
public:
    LensFlare(MemoryLabel label, ObjectCreationMode mode);
    void ResetToDefaults() override;
    void FinishLoad(int mode) override;
    void AddToUpdateList() override;
    void RemoveFromUpdateList() override;
    static void RegisterClass();

    void SetBrightness(float brightness);
    void SetFadeSpeed(float speed);
    void SetColor(const ColorRGBAf& color);
    void SetFlare(Flare* flare);
    void UpdateFlareRecord();
    int GetHandle() const { return m_Handle; }

    PPtr<Flare> m_Flare;
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 0);
    float m_Brightness = 1;
    float m_FadeSpeed = 3;
    CameraBitField m_IgnoreLayers;
    bool m_Directional = false;

private:
    int m_Handle = -1;
};

class FlareLayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(FlareLayer, Behaviour, 124)
    DECLARE_OBJECT_SERIALIZE(FlareLayer)
public:
    FlareLayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AddToUpdateList() override;
    void RemoveFromUpdateList() override;
};

// Registers the flare classes and gives lights their flare hooks.
void RegisterFlareClasses();

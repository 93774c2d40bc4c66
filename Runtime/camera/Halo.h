#pragma once
// Halos: soft glows around points, from Halo components and from lights
// that draw one. The level's halo manager keeps every halo and draws them
// all for a camera in one triangle strip through "Hidden/Internal-Halo".
#include <vector>

#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/camera/GUITexture.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Vector3.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/GameManager.h"

class Shader;
namespace Kavra
{
class Material;
}

struct HaloEntry
{
    Vector3f position = Vector3f(0, 0, 0);
    ColorRGBA32 color = ColorRGBA32(0, 0, 0, 255);
    // Half the side of the halo's square, in world units.
    float size = 1;
    int handle = 0;
    UInt32 layers = 1;
};

// Position, colour and one UV set, as every screen-facing draw sends them.
typedef GUIVertex HaloVertex;

class HaloManager : public LevelGameManager, public Renderable
{
    DECLARE_OBJECT_CLASS(HaloManager, LevelGameManager, 127)
    DECLARE_OBJECT_SERIALIZE(HaloManager)
public:
    // All halos of one camera go in one chunk of at most 65520 vertices.
    static constexpr int kMaxHalos = 3120;
    static constexpr int kVerticesPerHalo = 21;
    static constexpr int kRenderQueue = 3000;

    HaloManager(MemoryLabel label, ObjectCreationMode mode);
    ~HaloManager() override;
    void FinishLoad(int mode) override;

    int AddHalo();
    void UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size, UInt32 layers);
    void DeleteHalo(int handle);
    const std::vector<HaloEntry>& GetHalos() const { return m_Halos; }

    void RenderRenderable(Camera& camera) override;
    void RenderHalos(Camera& camera, bool replacementShader);

private:
    void RegisterWithCameras();

    std::vector<HaloEntry> m_Halos;
    bool m_Registered = false;
};

// Writes the strip of every halo the view shows (in view space), at most
// maxHalos of them; returns how many halos were written.
int BuildHaloVertices(const std::vector<HaloEntry>& halos, const Matrix4x4f& worldToView, UInt32 cullingMask,
                      HaloVertex* out, int maxHalos);

class Halo : public Behaviour
{
    DECLARE_OBJECT_CLASS(Halo, Behaviour, 122)
    DECLARE_OBJECT_SERIALIZE(Halo)
public:
    Halo(MemoryLabel label, ObjectCreationMode mode);
    void ResetToDefaults() override;
    void FinishLoad(int mode) override;
    void AddToUpdateList() override;
    void RemoveFromUpdateList() override;
    static void RegisterClass();
    // Copies position, colour, size and layer into the manager's entry.
    void UpdateHaloEntry();

    ColorRGBA32 m_Color = ColorRGBA32(128, 128, 128, 255);
    float m_Size = 5;

private:
    int m_Handle = 0;
};

class HaloLayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(HaloLayer, Behaviour, 125)
    DECLARE_OBJECT_SERIALIZE(HaloLayer)
public:
    HaloLayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};

HaloManager* GetHaloManagerPtr();
// The shader the script mapper knows by name, else the built-in resource
// file that holds it (the player's mapper does not list hidden shaders).
Shader* FindShaderOrBuiltin(const char* shaderName, const char* resourceName);
// The process's halo material, made from "Hidden/Internal-Halo" on first
// use; null while the shader cannot be found.
Kavra::Material* GetHaloMaterial();
void CleanupHaloMaterial();
// Registers the halo classes and gives lights their halo hooks.
void RegisterHaloClasses();

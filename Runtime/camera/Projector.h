#pragma once
// A component that projects its material onto the renderers inside its own
// frustum, like a slide projector: each such renderer the current camera
// sees is drawn again with the material and the matrices that map world
// positions into the projector's texture space.
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/meshes/lighting/Projector.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/ObjectRef.h"
#include "Runtime/objects/Transfer.h"

class Shader;
struct CullResults;
namespace Kavra
{
class Material;
}

// What one render of a projector computes.
struct ProjectorRenderData
{
    Matrix4x4f projectorMatrix; // world to texture space, "_Projector"
    Matrix4x4f distanceMatrix;  // world to depth / far, "_ProjectorDistance"
    Matrix4x4f clipMatrix;      // world to the near-to-far ramp, "_ProjectorClip"
    Matrix4x4f frustumMatrix;   // world to the projector's clip space
};

class Projector : public Behaviour, public Renderable
{
    DECLARE_OBJECT_CLASS(Projector, Behaviour, 119)
    DECLARE_OBJECT_SERIALIZE(Projector)
public:
    Projector(MemoryLabel label, ObjectCreationMode mode);
    ~Projector() override;
    static void RegisterClass();

    void ResetToDefaults() override;
    void CheckConsistency() override;
    void AddToUpdateList() override;
    void RemoveFromUpdateList() override;
    void RenderRenderable(Camera& camera) override;
    // Draws for the camera with its culling results.
    void Render(Camera& camera, const CullResults& results);

    Matrix4x4f GetProjectionMatrix() const;
    // worldToLocal: the projector transform's world-to-local matrix without scale.
    ProjectorRenderData ComputeRenderData(const Matrix4x4f& worldToLocal) const;

    Kavra::Material* GetMaterial() const;
    void SetMaterial(Kavra::Material* material);
    ProjectorFrustumSettings& GetFrustumSettings() { return m_Frustum; }
    const ProjectorFrustumSettings& GetFrustumSettings() const { return m_Frustum; }
    UInt32 GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    void SetIgnoreLayers(UInt32 layers) { m_IgnoreLayers.m_Bits = layers; }

private:
    ProjectorFrustumSettings m_Frustum;
    CameraBitField m_IgnoreLayers;
    PPtr<Kavra::Material> m_Material;
    bool m_Listed = false;
};

template<class TransferFunction>
void Projector::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Frustum.nearClipPlane, "m_NearClipPlane", 0x800);
    transfer.Transfer(m_Frustum.farClipPlane, "m_FarClipPlane", 0x800);
    transfer.Transfer(m_Frustum.fieldOfView, "m_FieldOfView", 0x800);
    transfer.Transfer(m_Frustum.aspectRatio, "m_AspectRatio");
    transfer.Transfer(m_Frustum.orthographic, "m_Orthographic");
    transfer.Align();
    transfer.Transfer(m_Frustum.orthographicSize, "m_OrthographicSize");
    transfer.Transfer(m_Material, "m_Material", 0x800);
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
}

void RegisterProjectorClass();

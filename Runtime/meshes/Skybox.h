#pragma once
// A camera's own skybox material, and the drawing of a skybox material
// around a camera: six textured faces for a six-pass shader, else a cube
// whose texture coordinates are its positions.
#include "Runtime/foundation/math/Vector3.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/ObjectRef.h"
#include "Runtime/objects/Transfer.h"

namespace Kavra
{
class Material;
class GameObject;
} // namespace Kavra

class Skybox : public Behaviour
{
    DECLARE_OBJECT_CLASS(Skybox, Behaviour, 45)
    DECLARE_OBJECT_SERIALIZE(Skybox)
public:
    Skybox(MemoryLabel label, ObjectCreationMode mode);
    ~Skybox() override;
    static void RegisterClass();

    Kavra::Material* GetCustomSkybox() const;
    void SetCustomSkybox(Kavra::Material* material);

private:
    PPtr<Kavra::Material> m_CustomSkybox;
};

template<class TransferFunction>
void Skybox::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox", 0x800);
}

// What the skybox needs of the camera it surrounds.
struct SkyboxCamera
{
    Vector3f position = Vector3f::zero;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float fieldOfView = 60.0f;
    float aspect = 1.0f;
    bool orthographic = false;
};

// The enabled Skybox of the camera's game object with a material, else the
// level's skybox material; null when neither has one.
Kavra::Material* GetSkyboxMaterialForCamera(const Kavra::GameObject* cameraObject);
// Draws with the camera's view matrix as it is; the device's world and
// projection matrices are restored afterwards. Nothing for a null material.
void RenderSkybox(Kavra::Material* material, const SkyboxCamera& camera);

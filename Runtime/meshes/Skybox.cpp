/*
 * Picks the material of a camera's sky and draws it as a large cube centred on the camera. The
 * component only holds a material reference; GetSkyboxMaterialForCamera weighs it against the
 * level's setting, and its result, which may be null, can go straight to RenderSkybox. Drawing
 * swaps the device's world and projection matrices for its own and puts both back at the end.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/meshes/Skybox.h"

#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/meshes/lighting/RenderSettings.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/shaders/Material.h"

IMPLEMENT_OBJECT_SERIALIZE(Skybox)

namespace
{
// Four vertices per face (x, y, z, u, v), faces +z, -z, +x, -x, +y, -y.
const float kSkyboxVertices[24][5] = {
    {-1, 1, 1, 0, 1},   {1, 1, 1, 1, 1},   {1, -1, 1, 1, 0},  {-1, -1, 1, 0, 0},  {1, 1, -1, 0, 1},  {-1, 1, -1, 1, 1},
    {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0}, {1, 1, 1, 0, 1},   {1, 1, -1, 1, 1},   {1, -1, -1, 1, 0}, {1, -1, 1, 0, 0},
    {-1, 1, -1, 0, 1},  {-1, 1, 1, 1, 1},  {-1, -1, 1, 1, 0}, {-1, -1, -1, 0, 0}, {-1, 1, -1, 0, 1}, {1, 1, -1, 1, 1},
    {1, 1, 1, 1, 0},    {-1, 1, 1, 0, 0},  {-1, -1, 1, 0, 1}, {1, -1, 1, 1, 1},   {1, -1, -1, 1, 0}, {-1, -1, -1, 0, 0},
};
} // namespace

Skybox::Skybox(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

Skybox::~Skybox() = default;

void Skybox::RegisterClass()
{
    RegisterObjectClass<Skybox>();
}

Kavra::Material* Skybox::GetCustomSkybox() const
{
    return m_CustomSkybox;
}

void Skybox::SetCustomSkybox(Kavra::Material* material)
{
    m_CustomSkybox = PPtr<Kavra::Material>(material);
}

Kavra::Material* GetSkyboxMaterialForCamera(const Kavra::GameObject* cameraObject)
{
    // A Skybox that is disabled or has no material does not hide the level's sky: each failed test
    // falls through to the render settings.
    if (cameraObject)
        if (Skybox* skybox = cameraObject->QueryComponent<Skybox>())
            if (skybox->GetEnabled())
                if (Kavra::Material* custom = skybox->GetCustomSkybox())
                    return custom;
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings ? settings->GetSkyboxMaterial() : nullptr;
}

void RenderSkybox(Kavra::Material* material, const SkyboxCamera& camera)
{
    if (!material)
        return;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();

    Matrix4x4f world;
    world.SetTranslate(camera.position);
    // The cube's corners lie at 1 and -1, so a far clip of 1000 puts its faces 10000 units from
    // the camera.
    const float size = 10.0f * camera.farClip;
    world.Scale(size, size, size);
    device.SetWorldMatrix(world.GetPtr());

    // The far plane pushed to infinity so the box never clips.
    const float n = 0.01f * camera.nearClip;
    Matrix4x4f projection;
    if (!camera.orthographic)
        projection.SetPerspective(camera.fieldOfView, camera.aspect, n, camera.farClip);
    // These three terms replace the perspective matrix's depth mapping. With a near clip of 0.3, n
    // is 0.003 and a point at distance d gets a depth of about 0.999999 - 0.006 / d, below 1
    // however far away it is.
    projection.Get(2, 2) = -0.999999f;
    projection.Get(3, 2) = -1.0f;
    projection.Get(2, 3) = -1.999999f * n;
    device.SetProjectionMatrix(projection);

    const int passes = material->GetPassCount();
    if (passes == 6)
    {
        // Pass and face share an index, so the passes must follow the table's face order; pass 2
        // draws rows 8 to 11, the +x face.
        for (int face = 0; face < 6; ++face)
        {
            if (!material->SetPass(face))
                continue;
            device.ImmediateBegin(kPrimitiveQuads);
            for (int i = 0; i < 4; ++i)
            {
                const float* v = kSkyboxVertices[face * 4 + i];
                device.ImmediateTexCoordAll(v[3], v[4], 0.0f);
                device.ImmediateVertex(v[0], v[1], v[2]);
            }
            device.ImmediateEnd();
        }
    }
    else
    {
        for (int pass = 0; pass < passes; ++pass)
        {
            if (!material->SetPass(pass))
                continue;
            device.ImmediateBegin(kPrimitiveQuads);
            for (const float* v : kSkyboxVertices)
            {
                // The corner position doubles as a three-component coordinate, a direction from
                // the cube's centre, so the table's u and v go unused here.
                device.ImmediateTexCoordAll(v[0], v[1], v[2]);
                device.ImmediateVertex(v[0], v[1], v[2]);
            }
            device.ImmediateEnd();
        }
    }
    device.SetProjectionMatrix(savedProjection);
    device.SetWorldMatrix(savedWorld.GetPtr());
}

/*
 * Keeps a list of view-aligned halos and draws them for a camera from one dynamic vertex chunk.
 * Halo components and lights get a handle from AddHalo and push their position, colour, size and
 * layers through UpdateHalo; the manager never asks them for changes. When a camera renders the
 * manager, the entries are culled, faded and written in view space, then drawn under an identity
 * view matrix. RegisterHaloClasses has to run before lights can reach the manager through their
 * hooks.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/camera/Halo.h"

#include <algorithm>
#include <cmath>

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CullResults.h"
#include "Runtime/camera/RenderLoop.h"
#include "Runtime/gfxdevice/ChannelBindings.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/meshes/lighting/Light.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/persistence/ResourceManager.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"

IMPLEMENT_OBJECT_SERIALIZE(HaloManager)
IMPLEMENT_OBJECT_SERIALIZE(Halo)
IMPLEMENT_OBJECT_SERIALIZE(HaloLayer)

namespace
{
const int kHideAndDontSaveFlags = 13;
int g_HaloMaterial = 0;
const uint32_t kHaloChannels =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);

void OnHaloTransformChanged(Object* receiver, const MessageIdentifier&, MessageData&)
{
    static_cast<Halo*>(receiver)->UpdateHaloEntry();
}

UInt32 LayerMask(unsigned layer)
{
    // Shifting a 32-bit value by 32 or more is undefined. A larger layer gives an empty mask
    // instead, and BuildHaloVertices then skips the halo for any camera.
    return layer < 32 ? 1u << layer : 0u;
}

int AddHaloForLight()
{
    HaloManager* manager = GetHaloManagerPtr();
    // 0 stands for no halo: AddHalo starts its handles at 1, so a later update or delete with 0
    // finds no entry.
    return manager ? manager->AddHalo() : 0;
}

void UpdateHaloForLight(int handle, const Vector3f& position, const ColorRGBA32& color, float size, UInt32 layers)
{
    if (HaloManager* manager = GetHaloManagerPtr())
        manager->UpdateHalo(handle, position, color, size, layers);
}

void DeleteHaloForLight(int handle)
{
    if (HaloManager* manager = GetHaloManagerPtr())
        manager->DeleteHalo(handle);
}
} // namespace

template<class TransferFunction>
void HaloManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template<class TransferFunction>
void Halo::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    transfer.Transfer(m_Size, "m_Size", 0x800);
}

template<class TransferFunction>
void HaloLayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

HaloManager::HaloManager(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode)
{
}

HaloManager::~HaloManager()
{
    // Leaves the registry so that no later camera render calls into a destroyed manager.
    if (CameraRegistry* registry = GetCameraRegistryPtr())
        registry->RemoveRenderable(this);
}

void HaloManager::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    RegisterWithCameras();
}

void HaloManager::RegisterWithCameras()
{
    CameraRegistry* registry = GetCameraRegistryPtr();
    // The flag keeps FinishLoad and repeated AddHalo calls from registering the manager twice.
    // Without a registry it stays false, and the next AddHalo tries again.
    if (registry && !m_Registered)
    {
        registry->AddRenderable(this, kRenderQueue);
        m_Registered = true;
    }
}

int HaloManager::AddHalo()
{
    // A manager the level made from code has not been through FinishLoad.
    RegisterWithCameras();
    HaloEntry entry;
    // One more than the last entry's handle, so the list stays in rising order and live handles
    // differ. A handle can come back: after 1, 2 and 3, deleting 3 makes the next halo 3 again, so
    // an owner must drop its handle once it has deleted the halo.
    entry.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(entry);
    return entry.handle;
}

void HaloManager::UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size, UInt32 layers)
{
    for (HaloEntry& e : m_Halos)
        if (e.handle == handle)
        {
            e.position = position;
            e.color = color;
            e.size = size;
            e.layers = layers;
            return;
        }
}

void HaloManager::DeleteHalo(int handle)
{
    for (auto it = m_Halos.begin(); it != m_Halos.end(); ++it)
        if (it->handle == handle)
        {
            // Erasing in place keeps the order, and AddHalo relies on the last entry having the
            // highest handle.
            m_Halos.erase(it);
            return;
        }
}

int BuildHaloVertices(const std::vector<HaloEntry>& halos, const Matrix4x4f& worldToView, UInt32 cullingMask,
                      HaloVertex* out, int maxHalos)
{
    // The limit counts entries looked at, not halos written, so later entries are left out even
    // when earlier ones are culled.
    const int n = std::min(int(halos.size()), maxHalos);
    int written = 0;
    for (int i = 0; i < n; ++i)
    {
        const HaloEntry& e = halos[size_t(i)];
        const Vector3f p = worldToView.MultiplyPoint3(e.position);
        const float s = e.size;
        // The view looks down negative z, so this drops halos behind the camera or closer than
        // their own size: with size 5, z = -4 is greater than -5 and is skipped.
        if (p.z > -s || (e.layers & cullingMask) == 0)
            continue;
        ColorRGBA32 c = e.color;
        // Fades in between one and two sizes in front of the camera.
        if (p.z > -2 * s)
        {
            // Only a positive size gets here, so the division is sound. With size 5 and z = -7.5,
            // f is 127.5 rounded to 128, and a channel of 128 becomes 128 * 129 >> 8 = 64. Using f
            // + 1 lets f = 255 leave a channel unchanged.
            const int f = std::clamp(int(std::lround(255.0f * (-p.z / s - 1.0f))), 0, 255);
            for (int k = 0; k < 4; ++k)
                c[k] = UInt8((int(c[k]) * (f + 1)) >> 8);
        }
        // The centre sits a third of the size nearer to the camera than the ring, which makes the
        // fan a shallow cone.
        const HaloVertex centre = {p.x, p.y, p.z + 0.333f * s, c, 0.5f, 0.5f};
        const HaloVertex ring[8] = {
            {p.x - s, p.y, p.z, c, 0, 0.5f},  {p.x - s, p.y - s, p.z, c, 0, 0}, {p.x, p.y - s, p.z, c, 0.5f, 0},
            {p.x + s, p.y - s, p.z, c, 1, 0}, {p.x + s, p.y, p.z, c, 1, 0.5f},  {p.x + s, p.y + s, p.z, c, 1, 1},
            {p.x, p.y + s, p.z, c, 0.5f, 1},  {p.x - s, p.y + s, p.z, c, 0, 1},
        };
        // A fan around the centre as a strip; the doubled centres at both
        // ends join the halos through degenerate triangles.
        HaloVertex* v = out + size_t(written) * HaloManager::kVerticesPerHalo;
        // The strip takes 1 + 8 * 2 + 4 = 21 vertices, which has to match kVerticesPerHalo, since
        // both the chunk size and the start of the next halo are computed from it.
        int k = 0;
        v[k++] = centre;
        for (int r = 0; r < 8; ++r)
        {
            v[k++] = centre;
            v[k++] = ring[r];
        }
        v[k++] = centre;
        v[k++] = ring[0];
        v[k++] = centre;
        v[k++] = centre;
        // Counts only halos that were written, so culled ones leave no gap in the buffer.
        ++written;
    }
    return written;
}

void HaloManager::RenderRenderable(Camera& camera)
{
    const CullResults* results = camera.GetRenderLoop().cullResults;
    RenderHalos(camera, results && results->replacementShaderID != 0);
}

void HaloManager::RenderHalos(Camera& camera, bool replacementShader)
{
    if (m_Halos.empty() || replacementShader)
        return;
    Kavra::Material* material = GetHaloMaterial();
    if (!material)
        return;
    Shader* shader = material->GetShader();
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (!vbo)
        return;
    const int n = std::min(int(m_Halos.size()), kMaxHalos);
    void* vertexData = nullptr;
    void* indexData = nullptr;
    // Room is reserved as if nothing were culled; the true vertex count is given when the chunk is
    // released.
    if (!vbo->GetChunk(kHaloChannels, n * kVerticesPerHalo, 0, kDrawTriangleStrip, &vertexData, &indexData))
        return;
    // BuildHaloVertices writes HaloVertex records straight into the chunk, so another stride would
    // put the fields in the wrong places. The chunk still has to be released on this way out.
    if (vbo->GetChunkStride() != sizeof(HaloVertex))
    {
        vbo->ReleaseChunk(0, 0);
        return;
    }
    const int written = BuildHaloVertices(m_Halos, camera.GetWorldToCameraMatrix(), camera.GetCullingMask(),
                                          static_cast<HaloVertex*>(vertexData), n);
    // Released before the test for an empty result, so the chunk is handed back even when every
    // halo was culled.
    vbo->ReleaseChunk(written * kVerticesPerHalo, 0);
    if (written == 0)
        return;

    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    // The vertices are already in view space, and the camera's view would transform them a second
    // time. Both saved matrices are put back even if the pass gives no channels to draw with.
    device.SetViewMatrix(Matrix4x4f::identity);
    if (const ChannelBindings* channels = material->SetPassWithShader(0, shader, 0))
        vbo->DrawChunk(*channels);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld.GetPtr());
}

Halo::Halo(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

void Halo::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Color = ColorRGBA32(128, 128, 128, 255);
    m_Size = 5;
}

void Halo::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    // After a load from file nothing is pushed here; AddToUpdateList sends the values when it
    // obtains the handle.
    if ((mode & kFinishLoadFromFile) == 0 && m_Handle != 0)
        UpdateHaloEntry();
    // The result is not needed: the call creates the shared material now if the shader can be
    // found.
    GetHaloMaterial();
}

void Halo::AddToUpdateList()
{
    HaloManager* manager = GetHaloManagerPtr();
    if (!manager)
        return;
    // The handle comes first, because UpdateHaloEntry does nothing while it is 0. A second call
    // without RemoveFromUpdateList in between would overwrite the handle and leave the first entry
    // in the list.
    m_Handle = manager->AddHalo();
    UpdateHaloEntry();
}

void Halo::RemoveFromUpdateList()
{
    if (HaloManager* manager = GetHaloManagerPtr())
        manager->DeleteHalo(m_Handle);
    // The manager may give the same number to another halo, so keeping it could change or delete
    // someone else's entry.
    m_Handle = 0;
}

void Halo::UpdateHaloEntry()
{
    HaloManager* manager = GetHaloManagerPtr();
    if (m_Handle == 0 || !manager || !GetGameObjectPtr())
        return;
    manager->UpdateHalo(m_Handle, GetGameObject().GetTransform().GetPosition(), m_Color, m_Size,
                        LayerMask(GetGameObject().GetLayer()));
}

void Halo::RegisterClass()
{
    RegisterObjectClass<Halo>();
    // A moved object reaches its entry through this message; the manager does not look at
    // transforms itself.
    RegisterMessageHandler(kClassID, kTransformChanged, &OnHaloTransformChanged, kMessageIntParameter);
}

HaloManager* GetHaloManagerPtr()
{
    Object* manager = GetManagerByIndexOrNull(kHaloManager);
    return manager && manager->IsDerivedFrom(HaloManager::GetClassIDStatic()) ? static_cast<HaloManager*>(manager)
                                                                              : nullptr;
}

Shader* FindShaderOrBuiltin(const char* shaderName, const char* resourceName)
{
    ScriptMapper* mapper = GetScriptMapper();
    if (Shader* shader = mapper ? mapper->FindShader(shaderName) : nullptr)
        return shader;
    return GetBuiltinResource<Shader>(resourceName);
}

Kavra::Material* GetHaloMaterial()
{
    // Keeping an ID instead of a pointer means a destroyed material is noticed and made anew.
    // After a failure the next call tries again.
    if (Object* existing = g_HaloMaterial ? FindObjectByInstanceID(g_HaloMaterial) : nullptr)
        return static_cast<Kavra::Material*>(existing);
    Shader* shader = FindShaderOrBuiltin("Hidden/Internal-Halo", "Internal-Halo.shader");
    if (!shader)
        return nullptr;
    Kavra::Material* material = Kavra::Material::CreateFromShader(shader, kHideAndDontSaveFlags);
    g_HaloMaterial = material ? material->GetInstanceID() : 0;
    return material;
}

void CleanupHaloMaterial()
{
    if (Object* o = g_HaloMaterial ? FindObjectByInstanceID(g_HaloMaterial) : nullptr)
        DestroySingleObject(o);
    g_HaloMaterial = 0;
}

void RegisterHaloClasses()
{
    RegisterClassCallbacks(
        HaloManager::kClassID, [] { RegisterObjectClass<HaloManager>(); }, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(
        HaloLayer::kClassID, [] { RegisterObjectClass<HaloLayer>(); }, nullptr, nullptr, nullptr);
    // The material clean-up hangs on this one class, since components and lights share a single
    // material.
    RegisterClassCallbacks(Halo::kClassID, &Halo::RegisterClass, nullptr, nullptr, &CleanupHaloMaterial);
    LightHaloFlareHooks& hooks = GetLightHaloFlareHooks();
    hooks.addHalo = &AddHaloForLight;
    hooks.updateHalo = &UpdateHaloForLight;
    hooks.deleteHalo = &DeleteHaloForLight;
}

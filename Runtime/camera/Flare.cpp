/*
 * Keeps a table of flare records, fades every used record in or out per camera by visibility, and
 * draws the visible ones as textured quads. Lens flare components and lights take a handle from
 * the manager, push their whole state through it on change, and give the handle back. A handle is
 * an index into the record table and equally into each camera's fade list, so the two must keep
 * the same length. RenderFlares first steps the current camera's fades, then draws in view space,
 * and needs a flare layer to have registered that camera.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/camera/Flare.h"

#include <algorithm>
#include <cmath>

#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/camera/GUITexture.h"
#include "Runtime/camera/Halo.h"
#include "Runtime/gfxdevice/ChannelBindings.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/graphics/Texture.h"
#include "Runtime/meshes/lighting/Light.h"
#include "Runtime/meshes/lighting/RenderSettings.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/ModuleInterfaces.h"
#include "Runtime/player/TimeManager.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/RuntimePropertySheet.h"

IMPLEMENT_OBJECT_SERIALIZE(Flare)
IMPLEMENT_OBJECT_SERIALIZE(LensFlare)
IMPLEMENT_OBJECT_SERIALIZE(FlareLayer)

namespace
{
const int kHideAndDontSaveFlags = 13;
FlareManager* g_FlareManager = nullptr;
// Must describe the same vertex layout as GUIVertex; DrawFlare compares the strides before it
// writes.
const uint32_t kFlareChannels =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);

// A record holds a copy of the transform's position or forward direction, so moving or turning the
// object has to push it again.
void OnLensFlareTransformChanged(Object* receiver, const MessageIdentifier&, MessageData&)
{
    static_cast<LensFlare*>(receiver)->UpdateFlareRecord();
}

// Lights share the record table with LensFlare components through this and the next two functions,
// so handles from both come from one range.
int AddFlareForLight()
{
    return GetFlareManager().AddFlare();
}

void UpdateFlareForLight(int handle, Object* flare, const Vector3f& position, bool directional, float brightness,
                         const ColorRGBAf& color, float fadeSpeed, UInt32 layerMask, UInt32 ignoreLayers)
{
    GetFlareManager().UpdateFlare(handle, flare, position, directional, brightness, color, fadeSpeed, layerMask,
                                  ignoreLayers);
}

void DeleteFlareForLight(int handle)
{
    GetFlareManager().DeleteFlare(handle);
}
} // namespace

template<class TransferFunction>
void FlareElement::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ImageIndex, "m_ImageIndex", 0x800);
    transfer.Transfer(m_Position, "m_Position", 0x800);
    transfer.Transfer(m_Size, "m_Size", 0x800);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    TRANSFER(m_UseLightColor);
    TRANSFER(m_Rotate);
    TRANSFER(m_Zoom);
    TRANSFER(m_Fade);
}

template<class TransferFunction>
void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FlareTexture, "m_FlareTexture", 0x800);
    transfer.Transfer(m_TextureLayout, "m_TextureLayout", 0x800);
    transfer.Transfer(m_Elements, "m_Elements", 0x800);
    TRANSFER(m_UseFog);
    // Pads the stream after the single bool, so what follows starts aligned.
    transfer.Align();
}

template<class TransferFunction>
void LensFlare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Flare, "m_Flare", 0x800);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    TRANSFER(m_Brightness);
    TRANSFER(m_FadeSpeed);
    TRANSFER(m_IgnoreLayers);
    TRANSFER(m_Directional);
    transfer.Align();
}

template<class TransferFunction>
void FlareLayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

Flare::Flare(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

void Flare::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Elements.assign(1, FlareElement());
    m_UseFog = true;
    m_TextureLayout = 0;
}

void Flare::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    // -1 marks the half-texel insets as unknown; GetImageRect works them out again from the
    // texture at its next call.
    m_HalfTexelX = m_HalfTexelY = -1;
}

Texture* Flare::GetTexture() const
{
    return m_FlareTexture;
}

void Flare::GetImageRect(unsigned image, float& u0, float& u1, float& a, float& b)
{
    // The texture is looked up once, on first use after a load. Without a texture the insets
    // become 0, which also counts as known.
    if (m_HalfTexelX == -1)
    {
        Texture* texture = GetTexture();
        m_HalfTexelX = texture ? texture->GetTexelSizeX() * 0.5f : 0;
        m_HalfTexelY = texture ? texture->GetTexelSizeY() * 0.5f : 0;
    }
    const float hx = m_HalfTexelX, hy = m_HalfTexelY;
    const int n = int(image);
    switch (m_TextureLayout)
    {
    case 0:
        if (n == 0)
        {
            u0 = hx, u1 = 1 - hx, a = hy, b = 0.5f - hy;
            return;
        }
        {
            // Below the big image lie two columns of cells, half the texture wide and a quarter
            // high. Image 4 gives i = 3, col 1, row 1: u from 0.5 to 1 and a to b from 0.75 to 1,
            // before the insets.
            const int i = n - 1, col = i & 1, row = i >> 1;
            u0 = 0.5f * col + hx, u1 = 0.5f * (col + 1) - hx;
            a = 0.5f + 0.25f * row + hy, b = 0.5f + 0.25f * (row + 1) - hy;
        }
        return;
    case 1:
        if (n == 0)
        {
            u0 = 0, u1 = 1 - hx, a = 0, b = 0.5f - hy;
            return;
        }
        if (n == 1 || n == 2)
        {
            // Images 1 and 2 are stacked in the left half, at 0.5 to 0.75 and 0.75 to 1 from the
            // top.
            u0 = 0, u1 = 0.5f - hx;
            a = n == 1 ? 0.5f : 0.75f;
            b = (n == 1 ? 0.75f : 1.0f) - hy;
            return;
        }
        {
            // The lower right quarter holds the small cells, a quarter wide and an eighth high.
            // Image 6 gives i = 3, col 1, row 1: u from 0.75 to 1 and a to b from 0.625 to 0.75,
            // before the insets.
            const int i = n - 3, col = i & 1, row = i >> 1;
            u0 = 0.5f + 0.25f * col + hx, u1 = 0.5f + 0.25f * (col + 1) - hx;
            a = 0.5f + 0.125f * row + hy, b = 0.5f + 0.125f * (row + 1) - hy;
        }
        return;
    default:
    {
        // A layout below 2 has no grid; one image covers the whole texture.
        const int cells = std::max(m_TextureLayout - 1, 1);
        // Images run row by row through a square grid. Layout 4 has 3 cells a side, so image 5 is
        // col 2, row 1: u from 2/3 to 1, a to b from 1/3 to 2/3.
        const int col = n % cells, row = n / cells;
        const float N = float(cells);
        u0 = col / N + hx, u1 = (col + 1) / N - hx;
        a = row / N + hy, b = (row + 1) / N - hy;
        return;
    }
    }
}

FlareManager& GetFlareManager()
{
    if (!g_FlareManager)
        g_FlareManager = new FlareManager();
    // Looked up again on every access until the shader turns up.
    g_FlareManager->GetMaterial();
    return *g_FlareManager;
}

// Holds the material by instance ID, not by pointer: once the material has been destroyed the
// lookup fails and a new one is made. Returns null while the shader can't be found.
Kavra::Material* FlareManager::GetMaterial()
{
    if (Object* existing = m_Material ? FindObjectByInstanceID(m_Material) : nullptr)
        return static_cast<Kavra::Material*>(existing);
    Shader* shader = FindShaderOrBuiltin("Hidden/Internal-Flare", "Internal-Flare.shader");
    if (!shader)
        return nullptr;
    Kavra::Material* material = Kavra::Material::CreateFromShader(shader, kHideAndDontSaveFlags);
    m_Material = material ? material->GetInstanceID() : 0;
    return material;
}

// Clearing the ID lets the next GetMaterial build a fresh material.
void FlareManager::CleanupMaterial()
{
    if (Object* o = m_Material ? FindObjectByInstanceID(m_Material) : nullptr)
        DestroySingleObject(o);
    m_Material = 0;
}

// Reuses the first free slot before growing the table. A reused slot keeps its former settings
// until UpdateFlare runs, so callers should update right after adding.
int FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Flares.size(); ++i)
        if (!m_Flares[i].used)
        {
            m_Flares[i].used = true;
            // Starts the new flare dark for every camera; otherwise it would inherit the fade of
            // the slot's last user.
            for (auto& entry : m_CameraFades)
                entry.second[i] = 0;
            return int(i);
        }
    m_Flares.push_back(FlareRecord());
    // Grows every camera's list along with the table, since fades are read by the record's index.
    for (auto& entry : m_CameraFades)
        entry.second.push_back(0);
    return int(m_Flares.size() - 1);
}

// Overwrites the whole record; handles out of range, such as -1, are ignored. The flare is kept as
// an instance ID, so one destroyed later is simply not found when drawing.
void FlareManager::UpdateFlare(int handle, Object* flare, const Vector3f& position, bool directional, float brightness,
                               const ColorRGBAf& color, float fadeSpeed, UInt32 layerMask, UInt32 ignoreLayers)
{
    if (handle < 0 || size_t(handle) >= m_Flares.size())
        return;
    FlareRecord& r = m_Flares[size_t(handle)];
    r.flare = flare ? flare->GetInstanceID() : 0;
    r.position = position;
    r.directional = directional;
    r.brightness = brightness;
    r.color = color;
    r.fadeSpeed = fadeSpeed;
    r.layerMask = layerMask;
    r.ignoreLayers = ignoreLayers;
}

// Only marks the slot free. Erasing it would shift the later records and break the handles their
// owners hold.
void FlareManager::DeleteFlare(int handle)
{
    if (handle >= 0 && size_t(handle) < m_Flares.size())
        m_Flares[size_t(handle)].used = false;
}

// Sizes the list to the current table with all fades at 0; adding a camera again restarts its
// fades.
void FlareManager::AddCamera(Camera* camera)
{
    if (camera)
        m_CameraFades[camera].assign(m_Flares.size(), 0.0f);
}

void FlareManager::RemoveCamera(Camera* camera)
{
    m_CameraFades.erase(camera);
}

const std::vector<float>* FlareManager::GetFades(const Camera* camera) const
{
    auto it = m_CameraFades.find(camera);
    return it == m_CameraFades.end() ? nullptr : &it->second;
}

namespace
{
// Something between the camera and the light, through the physics ray cast;
// without one (no physics in the player) nothing hides a flare.
bool IsFlareOccluded(const FlareRecord& r, const Vector3f& cameraPosition)
{
    const IRaycast* raycast = GetIRaycast();
    if (!raycast)
        return false;
    Vector3f direction;
    float distance;
    if (r.directional)
    {
        // A directional record stores where the light points, so the ray towards the light runs
        // the opposite way.
        direction = -r.position;
        distance = 10000.0f;
    }
    else
    {
        direction = r.position - cameraPosition;
        distance = Magnitude(direction);
        // With the camera exactly at the light nothing can lie between them, and the division
        // below would be by zero.
        if (distance <= 0.0f)
            return false;
        direction /= distance;
    }
    RaycastHit hit;
    // The ray hits the layers that are not ignored. An ignore mask of 6 has bits 1 and 2 set, so
    // colliders on layers 1 and 2 let the flare through.
    return raycast->Raycast(cameraPosition, direction, distance, (int)~r.ignoreLayers, hit);
}
} // namespace

void FlareManager::UpdateFades(Camera& camera, float deltaTime)
{
    auto it = m_CameraFades.find(&camera);
    if (it == m_CameraFades.end() || m_Flares.empty())
        return;
    std::vector<float>& fades = it->second;
    const float far = camera.GetFar();
    const Vector3f cameraPosition = camera.GetPosition();
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        const FlareRecord& r = m_Flares[i];
        // Skips a record whose own layer is among its ignored ones, leaving its fade as it was.
        // Layer 1 gives mask 2, and 2 & ~6 is 0.
        if (!r.used || (r.layerMask & ~r.ignoreLayers) == 0)
            continue;
        // Fading out runs at half the speed of fading in. With speed 3 and a frame of 0.02 s the
        // step is 0.06: 17 frames to reach 1, but 34 to fall back to 0.
        const float step = r.fadeSpeed * deltaTime;
        const Vector3f v = camera.WorldToViewportPoint(r.directional ? cameraPosition + r.position : r.position);
        bool onScreen = v.x > 0 && v.x < 1 && v.y > 0 && v.y < 1;
        // A directional light has no distance, so the far plane limits positional flares only.
        if (!r.directional)
            onScreen = onScreen && v.z < far;
        const float target = onScreen && !IsFlareOccluded(r, cameraPosition) ? 1.0f : 0.0f;
        float fade = fades[i];
        if (target > fade)
            fade = std::min(fade + step, 1.0f);
        else if (target < fade)
            fade = std::max(fade - step * 0.5f, 0.0f);
        fades[i] = fade;
    }
}

// Without a material, a shader or a current camera this returns before any fade moves or device
// state changes.
void FlareManager::RenderFlares()
{
    Kavra::Material* material = GetMaterial();
    CameraRegistry* registry = GetCameraRegistryPtr();
    Camera* camera = registry ? registry->GetCurrentCamera() : nullptr;
    if (!material || !material->GetShader() || !camera)
        return;
    // Outside play mode a step of a whole second makes fades with the default speed jump straight
    // to their target.
    float deltaTime = 1.0f;
    if (IsPlayModeActive())
        if (TimeManager* time = GetTimeManagerPtr())
            deltaTime = time->GetDeltaTime();
    UpdateFades(*camera, deltaTime);
    const std::vector<float>* fades = GetFades(camera);
    if (!fades)
        return;

    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    // Quad corners are computed in view space, so the view transform must not be applied a second
    // time. Both matrices are put back at the end.
    device.SetViewMatrix(Matrix4x4f::identity);
    const Matrix4x4f& m = camera->GetWorldToCameraMatrix();
    const float nearPlane = camera->GetNear();
    const FastPropertyName flareTexture("_FlareTexture");
    Texture* lastTexture = nullptr;
    const ChannelBindings* channels = nullptr;
    for (size_t i = 0; i < m_Flares.size() && i < fades->size(); ++i)
    {
        const FlareRecord& r = m_Flares[i];
        if (!r.used || (*fades)[i] <= 0)
            continue;
        Object* object = r.flare ? FindObjectByInstanceID(r.flare) : nullptr;
        Flare* flare = object && object->Is<Flare>() ? static_cast<Flare*>(object) : nullptr;
        if (!flare)
            continue;
        Vector3f q;
        // Places a directional flare towards the light at twice the near distance, just far enough
        // not to be clipped: a near plane of 0.3 and a unit direction give 0.6. The minus turns
        // the light's pointing direction around.
        if (r.directional)
            q = -m.MultiplyVector3(r.position * (2 * nearPlane));
        else
            q = m.MultiplyPoint3(r.position);
        Texture* texture = flare->GetTexture();
        if (!texture)
            continue;
        // The texture is a global property, so it has to be set before the pass is applied.
        // Neighbouring records with the same texture share one pass setup.
        if (texture != lastTexture)
        {
            if (Lumaform::RuntimePropertySheet* global = Lumaform::GetGlobalProperties())
                global->SetTexture(flareTexture, texture);
            channels = material->SetPassWithShader(0, material->GetShader(), 0);
            lastTexture = texture;
        }
        if (channels)
            DrawFlare(*flare, q, r.brightness * (*fades)[i], r, *channels);
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld.GetPtr());
}

// Draws one quad per element, all at the light's view depth, spaced along the line from the light
// through the view centre.
void FlareManager::DrawFlare(Flare& flare, const Vector3f& q, float brightness, const FlareRecord& record,
                             const ChannelBindings& channels)
{
    // Unit direction from the view centre to the light, used by rotating elements. Near the centre
    // it has no stable direction, so the x axis stands in and the division by almost zero is
    // avoided.
    float dx = 1, dy = 0;
    const float len2 = q.x * q.x + q.y * q.y;
    if (len2 > 0.00001f)
    {
        const float len = std::sqrt(len2);
        dx = q.x / len;
        dy = q.y / len;
    }
    float b = brightness;
    if (flare.m_UseFog)
        if (RenderSettings* settings = GetRenderSettingsPtr(); settings && settings->GetUseFog())
        {
            // Squared exponential fog. Density 0.01 at view depth -100 gives d = -1 and a factor
            // of about 0.37; squaring removes the sign of the depth.
            const float d = settings->GetFogDensity() * q.z;
            b *= std::exp(-(d * d));
        }
    const int elements = int(flare.m_Elements.size());
    if (elements == 0)
        return;
    DynamicVBO* vbo = GetGfxDevice().GetDynamicVBO();
    void* vertexData = nullptr;
    void* indexData = nullptr;
    if (!vbo || !vbo->GetChunk(kFlareChannels, 4 * elements, 0, kDrawQuads, &vertexData, &indexData))
        return;
    // Writing through GUIVertex is only valid if the chunk has that exact stride. The chunk is
    // released empty so that it isn't left open.
    if (vbo->GetChunkStride() != sizeof(GUIVertex))
    {
        vbo->ReleaseChunk(0, 0);
        return;
    }
    GUIVertex* v = static_cast<GUIVertex*>(vertexData);
    for (const FlareElement& e : flare.m_Elements)
    {
        float u0, u1, a, b2;
        flare.GetImageRect(e.m_ImageIndex, u0, u1, a, b2);
        const float k = e.m_Zoom ? b * 0.01f : 0.01f;
        // Scaling by depth cancels the perspective divide, so the size on screen doesn't depend on
        // distance. Size 50 at depth -10 with k 0.01 gives s = -5, at depth -20 it gives -10.
        const float s = e.m_Size * q.z * k;
        // A rotating quad has its diagonal on the line to the light. The factor 1.4, about the
        // square root of 2, matches the diagonal of the upright quad, whose corner offset is (s,
        // s).
        const float hx = e.m_Rotate ? dx * s * 1.4f : s;
        const float hy = e.m_Rotate ? dy * s * 1.4f : s;
        const float p = e.m_Position;
        const float cx = (1 - p) * q.x, cy = (1 - p) * q.y;
        ColorRGBAf c = e.m_Color;
        if (e.m_UseLightColor)
        {
            // Fade matters only with the light's colour: when it is off, brightness leaves the
            // colour alone. Elements with their own colour are always scaled by brightness.
            const float f = e.m_Fade ? b : 1.0f;
            c = ColorRGBAf(c.r * record.color.r * f, c.g * record.color.g * f, c.b * record.color.b * f,
                           c.a * record.color.a * f);
        }
        else
            c = ColorRGBAf(c.r * b, c.g * b, c.b * b, c.a * b);
        // View depth is negative in front of the camera, which makes s negative: cx - hx is then
        // the right edge, so the first corner takes u1. Rows are measured from the top, hence 1 -
        // a and 1 - b2.
        const ColorRGBA32 c32(c);
        *v++ = {cx - hx, cy - hy, q.z, c32, u1, 1 - a};
        *v++ = {cx + hy, cy - hx, q.z, c32, u0, 1 - a};
        *v++ = {cx + hx, cy + hy, q.z, c32, u0, 1 - b2};
        *v++ = {cx - hy, cy + hx, q.z, c32, u1, 1 - b2};
    }
    // The chunk must be released with its vertex count before it can be drawn.
    vbo->ReleaseChunk(4 * elements, 0);
    vbo->DrawChunk(channels);
}

LensFlare::LensFlare(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

void LensFlare::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Color = ColorRGBAf(1, 1, 1, 0);
    m_Brightness = 1;
    m_FadeSpeed = 3;
    m_IgnoreLayers.m_Bits = 6;
    m_Directional = false;
}

void LensFlare::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    // A component still loading has no handle to update; AddToUpdateList pushes its state later.
    // This covers changes made while it is registered.
    if ((mode & kFinishLoadFromFile) == 0 && m_Handle != -1)
        UpdateFlareRecord();
}

// Must be paired with RemoveFromUpdateList: a second call alone would overwrite the handle and
// leave the first slot in use.
void LensFlare::AddToUpdateList()
{
    m_Handle = GetFlareManager().AddFlare();
    UpdateFlareRecord();
}

void LensFlare::RemoveFromUpdateList()
{
    GetFlareManager().DeleteFlare(m_Handle);
    // -1 turns later UpdateFlareRecord calls, from setters or transform messages, into no-ops.
    m_Handle = -1;
}

// The manager draws from its own copy, so this and the other setters push the record after the
// change. Code that writes the public fields directly must call UpdateFlareRecord itself.
void LensFlare::SetBrightness(float brightness)
{
    m_Brightness = brightness;
    UpdateFlareRecord();
}

void LensFlare::SetFadeSpeed(float speed)
{
    m_FadeSpeed = speed;
    UpdateFlareRecord();
}

void LensFlare::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    UpdateFlareRecord();
}

void LensFlare::SetFlare(Flare* flare)
{
    m_Flare = flare;
    UpdateFlareRecord();
}

void LensFlare::UpdateFlareRecord()
{
    if (m_Handle == -1 || !GetGameObjectPtr())
        return;
    Transform& transform = GetGameObject().GetTransform();
    const Vector3f position = m_Directional ? transform.TransformDirection(Vector3f(0, 0, 1)) : transform.GetPosition();
    const unsigned layer = GetGameObject().GetLayer();
    // Layer 5 becomes mask 32. A shift by 32 or more would be undefined, so such a layer gives 0,
    // and UpdateFades then skips the record.
    GetFlareManager().UpdateFlare(m_Handle, m_Flare, position, m_Directional, m_Brightness, m_Color, m_FadeSpeed,
                                  layer < 32 ? 1u << layer : 0u, m_IgnoreLayers.m_Bits);
}

void LensFlare::RegisterClass()
{
    RegisterObjectClass<LensFlare>();
    RegisterMessageHandler(kClassID, kTransformChanged, &OnLensFlareTransformChanged, kMessageIntParameter);
}

// Only a camera on the same game object is registered; without one the layer does nothing.
void FlareLayer::AddToUpdateList()
{
    if (Kavra::GameObject* go = GetGameObjectPtr())
        if (Camera* camera = go->QueryComponent<Camera>())
            GetFlareManager().AddCamera(camera);
}

void FlareLayer::RemoveFromUpdateList()
{
    if (Kavra::GameObject* go = GetGameObjectPtr())
        if (Camera* camera = go->QueryComponent<Camera>())
            GetFlareManager().RemoveCamera(camera);
}

void RegisterFlareClasses()
{
    RegisterClassCallbacks(
        Flare::kClassID, [] { RegisterObjectClass<Flare>(); }, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(
        FlareLayer::kClassID, [] { RegisterObjectClass<FlareLayer>(); }, nullptr, nullptr, nullptr);
    // Tests the pointer instead of calling GetFlareManager, which would create a manager and a
    // material during clean-up.
    RegisterClassCallbacks(LensFlare::kClassID, &LensFlare::RegisterClass, nullptr, nullptr, [] {
        if (g_FlareManager)
            g_FlareManager->CleanupMaterial();
    });
    LightHaloFlareHooks& hooks = GetLightHaloFlareHooks();
    hooks.addFlare = &AddFlareForLight;
    hooks.updateFlare = &UpdateFlareForLight;
    hooks.deleteFlare = &DeleteFlareForLight;
}

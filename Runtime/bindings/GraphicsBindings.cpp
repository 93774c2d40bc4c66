// KavraEngine.Graphics and MaterialPropertyBlock: queued and immediate mesh
// draws, screen textures, blits, render and random-write targets, vertex
// lights, and script-owned property blocks.
#include <vector>

#include "Runtime/IMGUI/EventRecord.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/bindings/GraphicsBindingHelpers.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/GUITexture.h"
#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/camera/ImageFilters.h"
#include "Runtime/camera/IntermediateRenderer.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/graphics/ComputeShader.h"
#include "Runtime/graphics/ImmediateDrawing.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/graphics/Texture.h"
#include "Runtime/meshes/lighting/Light.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/player/ScreenManager.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/MaterialPropertyBlock.h"

namespace
{
// ---------------------------------------------------------------- records

struct ScriptingDrawMeshTR
{
    // The field order and sizes are the layout the managed side fills in, so neither can change
    // alone. Two ints, 16 bytes of rotation, 12 of position and two more ints add up to the 44
    // bytes asserted below.
    int32_t layer;
    int32_t submeshIndex;
    Quaternionf rotation;
    Vector3f position;
    int32_t castShadows;
    int32_t receiveShadows;
};
static_assert(IsBindingRecord<ScriptingDrawMeshTR, 44>, "Internal_DrawMeshTRArguments");

struct ScriptingDrawMeshMatrix
{
    // Same contract as the record above, with the 64-byte matrix in place of rotation and
    // position: 8 + 64 + 8 gives 80 bytes.
    int32_t layer;
    int32_t submeshIndex;
    Matrix4x4f matrix;
    int32_t castShadows;
    int32_t receiveShadows;
};
static_assert(IsBindingRecord<ScriptingDrawMeshMatrix, 80>, "Internal_DrawMeshMatrixArguments");

// ---------------------------------------------------------------- MaterialPropertyBlock

MaterialPropertyBlock* BlockOrNull(MonoObject* self)
{
    // For blocks that are optional, such as the properties argument of a mesh draw: a null object
    // gives null instead of raising.
    return self ? static_cast<MaterialPropertyBlock*>(GetManagedRecordPointer(self)) : nullptr;
}
MaterialPropertyBlock& BlockOf(MonoObject* self)
{
    // For calls made on the block itself. The result is dereferenced at once, which relies on the
    // helper raising rather than returning null when there is no native record.
    return *GetNativeRecordOrRaise<MaterialPropertyBlock>(self);
}

void MaterialPropertyBlock_InitBlock(MonoObject* self)
{
    // The native block hangs off the managed object from here until DestroyBlock; the setters and
    // getters below reach it through BlockOf.
    CreateManagedRecord<MaterialPropertyBlock>(self);
}

// The managed pointer is cleared, so a second call cannot free twice.
void MaterialPropertyBlock_DestroyBlock(MonoObject* self)
{
    DestroyManagedRecord<MaterialPropertyBlock>(self);
}

void MaterialPropertyBlock_SetFloat(MonoObject* self, int name, float value)
{
    BlockOf(self).SetFloat(name, value);
}
void MaterialPropertyBlock_INTERNAL_CALL_SetVector(MonoObject* self, int name, const Vector4f* value)
{
    BlockOf(self).SetVector(name, *value);
}
void MaterialPropertyBlock_INTERNAL_CALL_SetColor(MonoObject* self, int name, const ColorRGBAf* value)
{
    BlockOf(self).SetColor(name, *value);
}
void MaterialPropertyBlock_INTERNAL_CALL_SetMatrix(MonoObject* self, int name, const Matrix4x4f* value)
{
    BlockOf(self).SetMatrix(name, *value);
}
void MaterialPropertyBlock_SetTexture(MonoObject* self, int name, MonoObject* texture)
{
    Texture* t = OptionalNative<Texture>(texture);
    // A null or destroyed texture is reported and leaves the block as it was. The test comes
    // before BlockOf, so in that case the block is not looked up at all.
    if (t == nullptr)
    {
        ErrorString("Invalid argument for SetTexture()");
        return;
    }
    // The block receives the texture's ID and dimension, not the object. That is why GetTexture
    // has to search for the texture by ID again.
    BlockOf(self).SetTexture(name, t->GetTextureID(), t->GetDimension());
}
void MaterialPropertyBlock_AddFloat(MonoObject* self, int name, float value)
{
    BlockOf(self).AddFloat(name, value);
}
void MaterialPropertyBlock_INTERNAL_CALL_AddVector(MonoObject* self, int name, const Vector4f* value)
{
    BlockOf(self).AddVector(name, *value);
}
void MaterialPropertyBlock_INTERNAL_CALL_AddColor(MonoObject* self, int name, const ColorRGBAf* value)
{
    BlockOf(self).AddColor(name, *value);
}
void MaterialPropertyBlock_INTERNAL_CALL_AddMatrix(MonoObject* self, int name, const Matrix4x4f* value)
{
    BlockOf(self).AddMatrix(name, *value);
}
void MaterialPropertyBlock_AddTexture(MonoObject* self, int name, MonoObject* texture)
{
    // The block is resolved first here, so a missing native record raises even when the texture is
    // null as well.
    MaterialPropertyBlock& block = BlockOf(self);
    Texture* t = OptionalNative<Texture>(texture);
    if (t == nullptr)
    {
        ErrorString("Invalid argument for AddTexture()");
        return;
    }
    block.AddTexture(name, t->GetTextureID(), t->GetDimension());
}
float MaterialPropertyBlock_GetFloat(MonoObject* self, int name)
{
    // A null pointer means the block has no such property. The script then gets 0 and can't tell
    // that from a stored 0.
    const float* v = BlockOf(self).GetFloat(name);
    return v ? *v : 0.0f;
}
Vector4f MaterialPropertyBlock_GetVector(MonoObject* self, int name)
{
    // The block hands out a pointer to four consecutive floats; a missing property becomes the
    // zero vector.
    const float* v = BlockOf(self).GetVector(name);
    return v ? Vector4f(v[0], v[1], v[2], v[3]) : Vector4f(0, 0, 0, 0);
}
Matrix4x4f MaterialPropertyBlock_GetMatrix(MonoObject* self, int name)
{
    const float* v = BlockOf(self).GetMatrix(name);
    // A missing matrix reads as identity, unlike the float and vector getters, which fall back to
    // zero.
    Matrix4x4f m = Matrix4x4f::identity;
    if (v)
        std::memcpy(m.GetPtr(), v, sizeof(float) * 16);
    return m;
}
MonoObject* MaterialPropertyBlock_GetTexture(MonoObject* self, int name)
{
    // ID 0 stands for no texture under that name and gives the script null without a search.
    const uint32_t id = BlockOf(self).GetTextureID(name);
    return id ? GetManagedWrapper(Texture::FindTextureByID(id)) : nullptr;
}
void MaterialPropertyBlock_Clear(MonoObject* self)
{
    BlockOf(self).Clear();
}

// Pairs each native function with the full managed name it serves. The names are plain strings
// that the compiler can't check against the managed declarations, so a rename has to be made on
// both sides. The INTERNAL_CALL_ entries are those whose vector, colour or matrix argument arrives
// by pointer.
const InternalCallEntry kBlockCalls[] = {
    InternalCall<&MaterialPropertyBlock_InitBlock>("KavraEngine.MaterialPropertyBlock::InitBlock"),
    InternalCall<&MaterialPropertyBlock_DestroyBlock>("KavraEngine.MaterialPropertyBlock::DestroyBlock"),
    InternalCall<&MaterialPropertyBlock_SetFloat>("KavraEngine.MaterialPropertyBlock::SetFloat"),
    InternalCall<&MaterialPropertyBlock_INTERNAL_CALL_SetVector>(
        "KavraEngine.MaterialPropertyBlock::INTERNAL_CALL_SetVector"),
    InternalCall<&MaterialPropertyBlock_INTERNAL_CALL_SetColor>(
        "KavraEngine.MaterialPropertyBlock::INTERNAL_CALL_SetColor"),
    InternalCall<&MaterialPropertyBlock_INTERNAL_CALL_SetMatrix>(
        "KavraEngine.MaterialPropertyBlock::INTERNAL_CALL_SetMatrix"),
    InternalCall<&MaterialPropertyBlock_SetTexture>("KavraEngine.MaterialPropertyBlock::SetTexture"),
    InternalCall<&MaterialPropertyBlock_AddFloat>("KavraEngine.MaterialPropertyBlock::AddFloat"),
    InternalCall<&MaterialPropertyBlock_INTERNAL_CALL_AddVector>(
        "KavraEngine.MaterialPropertyBlock::INTERNAL_CALL_AddVector"),
    InternalCall<&MaterialPropertyBlock_INTERNAL_CALL_AddColor>(
        "KavraEngine.MaterialPropertyBlock::INTERNAL_CALL_AddColor"),
    InternalCall<&MaterialPropertyBlock_INTERNAL_CALL_AddMatrix>(
        "KavraEngine.MaterialPropertyBlock::INTERNAL_CALL_AddMatrix"),
    InternalCall<&MaterialPropertyBlock_AddTexture>("KavraEngine.MaterialPropertyBlock::AddTexture"),
    InternalCall<&MaterialPropertyBlock_GetFloat>("KavraEngine.MaterialPropertyBlock::GetFloat"),
    InternalCall<&MaterialPropertyBlock_GetVector>("KavraEngine.MaterialPropertyBlock::GetVector"),
    InternalCall<&MaterialPropertyBlock_GetMatrix>("KavraEngine.MaterialPropertyBlock::GetMatrix"),
    InternalCall<&MaterialPropertyBlock_GetTexture>("KavraEngine.MaterialPropertyBlock::GetTexture"),
    InternalCall<&MaterialPropertyBlock_Clear>("KavraEngine.MaterialPropertyBlock::Clear"),
};

// ---------------------------------------------------------------- Graphics

void QueueMesh(const Matrix4x4f& matrix, int layer, int submesh, int castShadows, int receiveShadows,
               MonoObject* properties, MonoObject* material, MonoObject* mesh, MonoObject* camera)
{
    // Common end of both queued draw calls. The material travels as an instance ID inside a PPtr
    // rather than as a resolved pointer, while mesh and camera are resolved now and may be null.
    // The shadow flags arrive as ints, and anything but 0 counts as true.
    MeshIntermediateRenderer* renderer = CreateMeshIntermediateRenderer(
        matrix, OptionalNative<Mesh>(mesh), PPtr<Kavra::Material>(GetInstanceIDFromManaged(material)), layer,
        castShadows != 0, receiveShadows != 0, submesh, OptionalNative<Camera>(camera));
    // A copy: later changes to the block do not reach this draw.
    if (MaterialPropertyBlock* block = BlockOrNull(properties); block && renderer)
    {
        // The hash update has to follow the copy so that it works on the properties just set.
        // Without a block, or when no renderer was created, both steps are skipped.
        renderer->SetPropertyBlock(*block);
        renderer->UpdateCustomPropertiesHash();
    }
}

void Graphics_Internal_DrawMeshTR(const ScriptingDrawMeshTR* arguments, MonoObject* properties, MonoObject* material,
                                  MonoObject* mesh, MonoObject* camera)
{
    // Position and rotation are folded into a matrix without scale, so from here on this call is
    // the same as the matrix variant.
    Matrix4x4f matrix;
    matrix.SetTR(arguments->position, arguments->rotation);
    QueueMesh(matrix, arguments->layer, arguments->submeshIndex, arguments->castShadows, arguments->receiveShadows,
              properties, material, mesh, camera);
}

void Graphics_Internal_DrawMeshMatrix(const ScriptingDrawMeshMatrix* arguments, MonoObject* properties,
                                      MonoObject* material, MonoObject* mesh, MonoObject* camera)
{
    QueueMesh(arguments->matrix, arguments->layer, arguments->submeshIndex, arguments->castShadows,
              arguments->receiveShadows, properties, material, mesh, camera);
}

void Graphics_INTERNAL_CALL_Internal_DrawMeshNow1(MonoObject* mesh, const Vector3f* position,
                                                  const Quaternionf* rotation, int materialIndex)
{
    // The immediate draws use the vertex channels of the last material pass, so SetPass must come
    // first. Otherwise the helper has already logged the error and the draw is dropped. The check
    // runs before the mesh is looked up, so a missing pass is what gets reported first.
    const ChannelBindings* channels = GetLastSetPassChannels("DrawMesh");
    if (channels == nullptr)
        return;
    DrawMeshNowTR(*channels, ManagedObjectRef<Mesh>::GetReference(mesh), *position, *rotation, materialIndex);
}

void Graphics_INTERNAL_CALL_Internal_DrawMeshNow2(MonoObject* mesh, const Matrix4x4f* matrix, int materialIndex)
{
    // Same precondition as DrawMeshNow1; only the form of the transform differs.
    const ChannelBindings* channels = GetLastSetPassChannels("DrawMesh");
    if (channels == nullptr)
        return;
    DrawMeshNowMatrix(*channels, ManagedObjectRef<Mesh>::GetReference(mesh), *matrix, materialIndex);
}

void Graphics_DrawProcedural(int topology, int vertexCount, int instanceCount)
{
    // Without a graphics device the call does nothing and reports nothing.
    if (CurrentGfxDevice())
        DrawProcedural(topology, vertexCount, instanceCount);
}

void Graphics_DrawProceduralIndirect(int topology, MonoObject* bufferWithArgs, int argsOffset)
{
    // The buffer may be null at this point: GetComputeBufferRecord returns null for a null object,
    // and that is passed on to DrawProceduralIndirect.
    if (CurrentGfxDevice())
        DrawProceduralIndirect(topology, GetComputeBufferRecord(bufferWithArgs), argsOffset);
}

// A single slot shared by the whole process; null means nobody is listening. It is filled by
// SetTextureDrawObserver at the end of the file.
TextureDrawObserverFn s_TextureDrawObserver = nullptr;

// Inside an OnGUI pass only the repaint event draws, and keeps the device as
// the clip stack set it (innermost clip under the GUI matrix), so groups and
// rotation apply; the other events would paint in screen space, unclipped.
enum class GUIPassDraw
{
    // Graphics_DrawTexture must set the viewport and matrices itself.
    kOutsidePass,
    // The device state already belongs to the GUI and must be left alone.
    kRepaint,
    // Nothing is drawn, and this is not an error.
    kSkip
};

// Decides from the GUI state alone. No state, an OnGUI depth of 0 or less, or an empty clip stack
// all count as outside a pass. With depth 1 and one clip pushed, a repaint event gives kRepaint
// and any other event gives kSkip.
GUIPassDraw ClassifyGUIPassDraw()
{
    GUIState* state = GetGUIStatePtr();
    // The clip stack is tested as well as the depth because kRepaint relies on a clip having set
    // up the device. The event is read only after these tests, so a null state is never
    // dereferenced.
    if (!state || state->m_OnGUIDepth <= 0 || state->m_ClipState.GetCount() == 0)
        return GUIPassDraw::kOutsidePass;
    return state->GetCurrentEvent().type == kEventRepaint ? GUIPassDraw::kRepaint : GUIPassDraw::kSkip;
}

// Screen textures are drawn in GUI pixels, y downwards from the top edge:
// in an OnGUI repaint in the current clip and GUI matrix, elsewhere over the
// whole screen.
void Graphics_DrawTexture(const ScriptingTextureDrawRequest* request)
{
    // The observer runs before the texture test and the pass check, so it also sees requests that
    // end up drawing nothing.
    if (s_TextureDrawObserver)
        s_TextureDrawObserver(*request);
    Texture* texture = OptionalNative<Texture>(request->texture);
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    const GUIPassDraw pass = ClassifyGUIPassDraw();
    GfxDevice* device = CurrentGfxDevice();
    ScreenManager* screen = GetScreenManagerPtr();
    // The null texture error above comes before this test, so it is reported for skipped events
    // too. A missing device or screen manager ends the call silently.
    if (!device || !screen || pass == GUIPassDraw::kSkip)
        return;
    // A script may draw before anything else has opened the frame. The frame is opened here but
    // not closed, so later draws can continue in it.
    if (!device->IsInsideFrame())
        device->BeginFrame();
    if (pass == GUIPassDraw::kOutsidePass)
    {
        // The projection rectangle starts at the screen height and has a negative height. On an
        // 800 x 600 screen it begins at y 600 and runs back to 0, which puts y 0 at the top edge
        // and y 600 at the bottom.
        const int w = screen->GetWidth(), h = screen->GetHeight();
        device->SetViewport(0, 0, w, h);
        Matrix4x4f projection;
        MakePixelOrthoMatrix(Rectf(0, float(h), float(w), float(-h)), projection);
        device->SetProjectionMatrix(projection);
        // View and world are reset to identity so that matrices left by a camera or an earlier
        // mesh draw do not move the texture. The viewport and the three matrices are not restored
        // afterwards. In a repaint this block is skipped, since it would overwrite the clip and
        // GUI matrix.
        device->SetViewMatrix(Matrix4x4f::identity);
        device->SetWorldMatrix(Matrix4x4f::identity.GetPtr());
    }
    // The material is optional: a null or destroyed one is handed on as null.
    DrawGUITexture(request->screenRect, texture, request->sourceRect, request->leftBorder, request->rightBorder,
                   request->topBorder, request->bottomBorder, request->color,
                   OptionalNative<Kavra::Material>(request->material));
}

void Graphics_Blit(MonoObject* source, MonoObject* destination)
{
    // Either argument may be null and is passed on as a null pointer; no error is raised here.
    ImageFilters::BlitCopy(OptionalNative<Texture>(source), OptionalNative<RenderTexture>(destination));
}

void Graphics_Internal_BlitMaterial(MonoObject* source, MonoObject* destination, MonoObject* material, int pass,
                                    MonoBoolean setRenderTarget)
{
    // Only the material is required. Without it the blit is dropped after the error, and the
    // destination stays untouched.
    Kavra::Material* m = OptionalNative<Kavra::Material>(material);
    if (!m)
    {
        ErrorString("Graphics.Blit: material is null");
        return;
    }
    ImageFilters::Blit(OptionalNative<Texture>(source), OptionalNative<RenderTexture>(destination), m, pass,
                       setRenderTarget != 0);
}

// A null offsets array is no taps.
void Graphics_Internal_BlitMultiTap(MonoObject* source, MonoObject* destination, MonoObject* material,
                                    MonoArray* offsets)
{
    Kavra::Material* m = OptionalNative<Kavra::Material>(material);
    if (!m)
    {
        ErrorString("Graphics.BlitMultiTap: material is null");
        return;
    }
    const int count = ManagedArrayLength(offsets);
    // Element 0 is addressed only when the array has one. The pointer leads straight into the
    // script's array, not to a copy, so it must not be kept beyond this call.
    const Vector2f* taps =
        count > 0 ? static_cast<const Vector2f*>(ManagedArrayElementAddress(offsets, 0, sizeof(Vector2f))) : nullptr;
    ImageFilters::BlitMultiTap(OptionalNative<Texture>(source), OptionalNative<RenderTexture>(destination), m, count,
                               taps);
}

void Graphics_Internal_SetRT(MonoObject* rt, int mipLevel, int face)
{
    // A null or destroyed texture passes null, the same request SetTargets makes when both buffers
    // are the screen's.
    RenderTexture::SetActive(OptionalNative<RenderTexture>(rt), mipLevel, face, 0);
}

RenderTexture* RenderTextureOfBuffer(const ScriptingRenderBuffer& buffer)
{
    // The record names its texture by instance ID, so a texture destroyed since the record was
    // made is simply not found. The class is checked before the cast because the ID could belong
    // to an object of another type. ID 0, an unknown ID and a wrong type all give null, which the
    // callers treat as the screen.
    Object* object = buffer.renderTextureInstanceID ? FindObjectByInstanceID(buffer.renderTextureInstanceID) : nullptr;
    return object && object->IsDerivedFrom(RenderTexture::GetClassIDStatic()) ? static_cast<RenderTexture*>(object)
                                                                              : nullptr;
}

// False (after the error) when one buffer is the screen's and the other a
// render texture's.
bool CheckBufferMix(RenderTexture* color, RenderTexture* depth)
{
    // Both from textures or both from the screen pass. Each mixed case has its own message, naming
    // the half that came from the screen.
    if (color && !depth)
    {
        ErrorString("SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying to set "
                    "depth buffer from the screen.");
        return false;
    }
    if (!color && depth)
    {
        ErrorString("SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying to set "
                    "color buffer from the screen.");
        return false;
    }
    return true;
}

// Needs at least one colour record and at most four, the size of the surface array below. Both
// callers keep to this: one passes exactly 1, the other checks the range 1 to 4.
void SetTargets(const ScriptingRenderBuffer* colors, int count, const ScriptingRenderBuffer& depth)
{
    // The first colour record alone decides between screen and texture; the further ones
    // contribute just their surface pointers.
    RenderTexture* colorTexture = RenderTextureOfBuffer(colors[0]);
    RenderTexture* depthTexture = RenderTextureOfBuffer(depth);
    if (!CheckBufferMix(colorTexture, depthTexture))
        return;
    // The mix check has passed, so the depth texture is null here too and the target goes back to
    // the screen. The arguments are mip level 0 and face -1, in the order used by Internal_SetRT.
    if (colorTexture == nullptr)
    {
        RenderTexture::SetActive(nullptr, 0, -1, 0);
        return;
    }
    // Only the first count entries are filled. With two colour buffers, entries 0 and 1 are set
    // and 2 and 3 stay unused, so count has to travel with the array.
    RenderSurfaceHandle surfaces[4];
    for (int i = 0; i < count; ++i)
        surfaces[i] = static_cast<RenderSurfaceHandle>(colors[i].bufferPtr);
    RenderTexture::SetRenderTargets(count, surfaces, static_cast<RenderSurfaceHandle>(depth.bufferPtr), colorTexture, 0,
                                    -1, 0);
}

void Graphics_Internal_SetRTBuffer(const ScriptingRenderBuffer* color, const ScriptingRenderBuffer* depth)
{
    // A single record is treated as an array of one, so both managed overloads share the same
    // checks.
    SetTargets(color, 1, *depth);
}

void Graphics_Internal_SetRTBuffers(MonoArray* colors, const ScriptingRenderBuffer* depth)
{
    const int count = ManagedArrayLength(colors);
    // This range protects the two fixed arrays of four, the one below and the one in SetTargets.
    // An invalid count leaves the current targets unchanged.
    if (count < 1 || count > 4)
    {
        ErrorString("Invalid color buffer count for SetRenderTarget");
        return;
    }
    // The records are copied out of the managed array, so SetTargets can work on plain native
    // memory in both cases.
    ScriptingRenderBuffer buffers[4];
    for (int i = 0; i < count; ++i)
        buffers[i] = *static_cast<const ScriptingRenderBuffer*>(
            ManagedArrayElementAddress(colors, i, sizeof(ScriptingRenderBuffer)));
    SetTargets(buffers, count, *depth);
}

// The output is emptied first, so no device and no active render texture both yield ID 0 and a
// null pointer. RenderTextureOfBuffer turns ID 0 back into null, so a script that saves both
// buffers while the screen is active and sets them again later returns to the screen.
void ActiveBuffer(ScriptingRenderBuffer* out, bool color)
{
    *out = ScriptingRenderBuffer{0, nullptr};
    GfxDevice* device = CurrentGfxDevice();
    RenderTexture* active = device ? device->GetActiveRenderTexture() : nullptr;
    if (active == nullptr)
        return;
    out->renderTextureInstanceID = active->GetInstanceID();
    // Only colour surface 0 is reported, even if several were bound through Internal_SetRTBuffers.
    // The depth surface has no index.
    out->bufferPtr = color ? device->GetActiveRenderColorSurface(0) : device->GetActiveRenderDepthSurface();
}
void Graphics_GetActiveColorBuffer(ScriptingRenderBuffer* out)
{
    ActiveBuffer(out, true);
}
void Graphics_GetActiveDepthBuffer(ScriptingRenderBuffer* out)
{
    ActiveBuffer(out, false);
}

void Graphics_ClearRandomWriteTargets()
{
    // Without a device there is nothing to clear, and the call is silently ignored.
    if (GfxDevice* device = CurrentGfxDevice())
        device->ClearRandomWriteTargets();
}
void Graphics_Internal_SetRandomWriteTargetRT(int index, MonoObject* rt)
{
    RenderTexture* texture = OptionalNative<RenderTexture>(rt);
    // A null or destroyed texture is sent as ID 0 for this index instead of being rejected.
    if (GfxDevice* device = CurrentGfxDevice())
        device->SetRandomWriteTargetTexture(index, texture ? texture->GetTextureID() : 0);
}
void Graphics_Internal_SetRandomWriteTargetBuffer(int index, MonoObject* buffer)
{
    // Unlike the texture variant, a missing native buffer raises. That happens before the device
    // test, so the script learns of it even when there is no device.
    ComputeBuffer* record = GetNativeRecordOrRaise<ComputeBuffer>(buffer);
    if (GfxDevice* device = CurrentGfxDevice())
        device->SetRandomWriteTargetBuffer(index, record->GetBufferHandle());
}

void Graphics_SetupVertexLights(MonoArray* lights)
{
    const int count = ManagedArrayLength(lights);
    // One slot per array element, null to begin with. Null or destroyed lights keep their place as
    // null, so count still equals the length of the script's array and SetupVertexLights receives
    // the gaps.
    std::vector<const Light*> natives(size_t(count), nullptr);
    for (int i = 0; i < count; ++i)
        natives[size_t(i)] = OptionalNative<Light>(GetManagedArrayElementRef(lights, i));
    if (GfxDevice* device = CurrentGfxDevice())
        SetupVertexLights(*device, natives.data(), count);
}

// The function is a template argument, so each entry is tied to that function's exact signature.
// Changing a parameter here means changing the managed declaration as well.
const InternalCallEntry kGraphicsCalls[] = {
    InternalCall<&Graphics_Internal_DrawMeshTR>("KavraEngine.Graphics::Internal_DrawMeshTR"),
    InternalCall<&Graphics_Internal_DrawMeshMatrix>("KavraEngine.Graphics::Internal_DrawMeshMatrix"),
    InternalCall<&Graphics_INTERNAL_CALL_Internal_DrawMeshNow1>(
        "KavraEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow1"),
    InternalCall<&Graphics_INTERNAL_CALL_Internal_DrawMeshNow2>(
        "KavraEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2"),
    InternalCall<&Graphics_DrawProcedural>("KavraEngine.Graphics::DrawProcedural"),
    InternalCall<&Graphics_DrawProceduralIndirect>("KavraEngine.Graphics::DrawProceduralIndirect"),
    InternalCall<&Graphics_DrawTexture>("KavraEngine.Graphics::DrawTexture"),
    InternalCall<&Graphics_Blit>("KavraEngine.Graphics::Blit"),
    InternalCall<&Graphics_Internal_BlitMaterial>("KavraEngine.Graphics::Internal_BlitMaterial"),
    InternalCall<&Graphics_Internal_BlitMultiTap>("KavraEngine.Graphics::Internal_BlitMultiTap"),
    InternalCall<&Graphics_Internal_SetRT>("KavraEngine.Graphics::Internal_SetRT"),
    InternalCall<&Graphics_Internal_SetRTBuffer>("KavraEngine.Graphics::Internal_SetRTBuffer"),
    InternalCall<&Graphics_Internal_SetRTBuffers>("KavraEngine.Graphics::Internal_SetRTBuffers"),
    InternalCall<&Graphics_GetActiveColorBuffer>("KavraEngine.Graphics::GetActiveColorBuffer"),
    InternalCall<&Graphics_GetActiveDepthBuffer>("KavraEngine.Graphics::GetActiveDepthBuffer"),
    InternalCall<&Graphics_ClearRandomWriteTargets>("KavraEngine.Graphics::ClearRandomWriteTargets"),
    InternalCall<&Graphics_Internal_SetRandomWriteTargetRT>("KavraEngine.Graphics::Internal_SetRandomWriteTargetRT"),
    InternalCall<&Graphics_Internal_SetRandomWriteTargetBuffer>(
        "KavraEngine.Graphics::Internal_SetRandomWriteTargetBuffer"),
    InternalCall<&Graphics_SetupVertexLights>("KavraEngine.Graphics::SetupVertexLights"),
};
} // namespace

// Replaces any earlier observer; there is no chain. It stands outside the unnamed namespace
// because the header declares it for other code.
void SetTextureDrawObserver(TextureDrawObserverFn observer)
{
    s_TextureDrawObserver = observer;
}

// The two managed classes get a table each. The arrays have internal linkage, so both tables have
// to be declared in this source file.
KAVRA_INTERNAL_CALL_TABLE(Graphics, kGraphicsCalls);
KAVRA_INTERNAL_CALL_TABLE(MaterialPropertyBlock, kBlockCalls);

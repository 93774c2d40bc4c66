// KavraEngine.Renderer, Skybox and Projector.
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/bindings/GraphicsBindingHelpers.h"
#include "Runtime/camera/Flare.h"
#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/camera/Projector.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/meshes/GameObjectBounds.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/Skybox.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/MaterialPropertyBlock.h"

namespace
{
// Lets scripts read and change renderers, lens flares, skyboxes and projectors, and draw a
// renderer at once. Each call resolves the managed self to its native component, converts the
// arguments and forwards them. Engine objects go back to scripts through GetManagedWrapper and
// mostly come in through OptionalNative. Material writes make sure the slots exist before filling
// them, and both material array getters share MaterialArray. Renderer_Render also depends on
// outside state: it needs a current device and the channels of the last set pass. Four tables at
// the end publish the functions, one for each script class.
Renderer& RendererOf(MonoObject* self)
{
    return ManagedObjectRef<Renderer>::GetReference(self);
}

MonoObject* Renderer_get_staticBatchRootTransform(MonoObject* self)
{
    // The renderer holds a reference rather than a pointer, so it is dereferenced first and the
    // native result is then wrapped for scripts.
    return GetManagedWrapper(RendererOf(self).GetStaticBatchRootReference().Dereference());
}
void Renderer_set_staticBatchRootTransform(MonoObject* self, MonoObject* root)
{
    RendererOf(self).SetStaticBatchRoot(OptionalNative<Transform>(root));
}
int Renderer_get_staticBatchIndex(MonoObject* self)
{
    // 0 means the renderer is in no static batch; Renderer_get_isPartOfStaticBatch tests for
    // exactly that.
    return RendererOf(self).GetStaticBatchID();
}
// Assigns a mesh subset to a material slot, adding slots when the index lies beyond the last one.
void Renderer_SetSubsetIndex(MonoObject* self, int index, int subset)
{
    Renderer& renderer = RendererOf(self);
    // Has to come before the growth test: an index of -1 would ask for 0 slots, pass that test and
    // reach SetSubsetIndex as -1.
    if (index < 0)
        RaiseArgumentError("Material index %d is negative", index);
    // Only ever grows the list. With one material and index 2 the count becomes 3; with five
    // materials it stays 5.
    if (renderer.GetMaterialCount() < index + 1)
        renderer.SetMaterialCount(index + 1);
    renderer.SetSubsetIndex(index, subset);
}
MonoBoolean Renderer_get_isPartOfStaticBatch(MonoObject* self)
{
    // Derived from the batch ID, so there is no separate flag to keep in step.
    return RendererOf(self).GetStaticBatchID() != 0;
}
void Renderer_INTERNAL_get_worldToLocalMatrix(MonoObject* self, Matrix4x4f* out)
{
    *out = RendererOf(self).GetWorldToLocalMatrix();
}
void Renderer_INTERNAL_get_localToWorldMatrix(MonoObject* self, Matrix4x4f* out)
{
    *out = RendererOf(self).GetLocalToWorldMatrix();
}
MonoBoolean Renderer_get_enabled(MonoObject* self)
{
    return RendererOf(self).GetEnabled();
}
void Renderer_set_enabled(MonoObject* self, MonoBoolean value)
{
    // Any non-zero MonoBoolean counts as true; the other boolean setters here convert in the same
    // way.
    RendererOf(self).SetEnabled(value != 0);
}
MonoBoolean Renderer_get_castShadows(MonoObject* self)
{
    return RendererOf(self).GetCastShadows();
}
void Renderer_set_castShadows(MonoObject* self, MonoBoolean value)
{
    RendererOf(self).SetCastShadows(value != 0);
}
MonoBoolean Renderer_get_receiveShadows(MonoObject* self)
{
    return RendererOf(self).GetReceiveShadows();
}
void Renderer_set_receiveShadows(MonoObject* self, MonoBoolean value)
{
    RendererOf(self).SetReceiveShadows(value != 0);
}
// Returns slot 0 through GetInstantiatedMaterial, whereas Renderer_get_sharedMaterial returns what
// the slot itself refers to. The two getters must stay separate even though their setters are one
// function.
MonoObject* Renderer_get_material(MonoObject* self)
{
    Renderer& renderer = RendererOf(self);
    // With no slots there is no index 0 to ask for, so scripts get null.
    return renderer.GetMaterialCount() > 0 ? GetManagedWrapper(renderer.GetInstantiatedMaterial(0)) : nullptr;
}
// Writes slot 0 only and leaves further slots alone. It serves both the material and the
// sharedMaterial property.
void Renderer_set_material(MonoObject* self, MonoObject* material)
{
    Renderer& renderer = RendererOf(self);
    // A renderer without slots gets one first, so that the write to index 0 has somewhere to go.
    if (renderer.GetMaterialCount() < 1)
        renderer.SetMaterialCount(1);
    // The reference is built from the instance ID of the managed object, without fetching the
    // native material.
    renderer.SetMaterial(PPtr<Kavra::Material>(GetInstanceIDFromManaged(material)), 0);
}
MonoObject* Renderer_get_sharedMaterial(MonoObject* self)
{
    Renderer& renderer = RendererOf(self);
    // Reads the slot's reference directly and never asks for an instantiated material; an empty
    // list gives null.
    return renderer.GetMaterialCount() > 0 ? GetManagedWrapper(renderer.GetMaterial(0).Dereference()) : nullptr;
}
// Builds a managed array with one element per material slot, in slot order. The instances flag
// chooses between instantiated materials and the ones the slots refer to.
MonoArray* MaterialArray(Renderer& renderer, bool instances)
{
    const int count = renderer.GetMaterialCount();
    MonoClass* klass = GetScriptingClassForClassID(Kavra::Material::GetClassIDStatic());
    // The array needs an element class, so without the Material class it cannot be created and an
    // exception is raised instead.
    if (klass == nullptr)
        RaiseKavraException("%s", "The engine's Material class is not loaded.");
    // Elements are object references, hence the pointer size. A renderer without materials yields
    // an array of length 0, not null.
    MonoArray* array = NewManagedArray(klass, sizeof(MonoObject*), count);
    for (int i = 0; i < count; ++i)
        SetManagedArrayElementRef(
            array, i,
            GetManagedWrapper(instances ? renderer.GetInstantiatedMaterial(i) : renderer.GetMaterial(i).Dereference()));
    return array;
}
// The false flag keeps this a plain read of the slots; Renderer_get_materials passes true and so
// goes through GetInstantiatedMaterial for every slot.
MonoArray* Renderer_get_sharedMaterials(MonoObject* self)
{
    return MaterialArray(RendererOf(self), false);
}
MonoArray* Renderer_get_materials(MonoObject* self)
{
    return MaterialArray(RendererOf(self), true);
}
// Replaces the whole list: the array's length becomes the slot count. Three slots and an array of
// one leave one slot, and an empty array leaves none. It serves both the materials and the
// sharedMaterials property.
void Renderer_set_sharedMaterials(MonoObject* self, MonoArray* materials)
{
    Renderer& renderer = RendererOf(self);
    // Tested before the length is read, so a null array raises an exception and leaves the
    // renderer's slots as they were.
    if (materials == nullptr)
        RaiseNullReferenceFormatted("%s", "material array is null");
    const int count = ManagedArrayLength(materials);
    // Resized before the loop so that every index written below exists.
    renderer.SetMaterialCount(count);
    for (int i = 0; i < count; ++i)
    {
        Kavra::Material* material = OptionalNative<Kavra::Material>(GetManagedArrayElementRef(materials, i));
        // A null element becomes instance ID 0, which leaves the slot in place but without a
        // material. Later elements therefore keep their positions.
        renderer.SetMaterial(PPtr<Kavra::Material>(material ? material->GetInstanceID() : 0), i);
    }
}
void Renderer_INTERNAL_get_bounds(MonoObject* self, AABB* out)
{
    Renderer& renderer = RendererOf(self);
    *out = AABB::zero;
    // The box is computed for the renderer's game object, not asked of the renderer. It is zeroed
    // beforehand, so the script reads a defined value even if nothing is written to it.
    CalculateWorldAABB(renderer.GetGameObject(), *out);
}
int Renderer_get_lightmapIndex(MonoObject* self)
{
    return RendererOf(self).GetLightmapIndexInt();
}
void Renderer_set_lightmapIndex(MonoObject* self, int index)
{
    // The index is handed on as given, with no range check at this level.
    RendererOf(self).SetLightmapIndex(index);
}
void Renderer_INTERNAL_get_lightmapTilingOffset(MonoObject* self, Vector4f* out)
{
    *out = RendererOf(self).GetLightmapST();
}
void Renderer_INTERNAL_set_lightmapTilingOffset(MonoObject* self, const Vector4f* value)
{
    RendererOf(self).SetLightmapST(*value);
}
MonoBoolean Renderer_get_isVisible(MonoObject* self)
{
    return RendererOf(self).IsVisibleInScene();
}
MonoBoolean Renderer_get_useLightProbes(MonoObject* self)
{
    return RendererOf(self).GetUseLightProbes();
}
void Renderer_set_useLightProbes(MonoObject* self, MonoBoolean value)
{
    RendererOf(self).SetUseLightProbes(value != 0);
}
MonoObject* Renderer_get_lightProbeAnchor(MonoObject* self)
{
    // Resolved like the static batch root: the stored reference is dereferenced, then wrapped.
    return GetManagedWrapper(RendererOf(self).GetLightProbeAnchorReference().Dereference());
}
void Renderer_set_lightProbeAnchor(MonoObject* self, MonoObject* anchor)
{
    RendererOf(self).SetLightProbeAnchor(OptionalNative<Transform>(anchor));
}
// Passing null is how a script removes the override block from the renderer.
void Renderer_SetPropertyBlock(MonoObject* self, MonoObject* properties)
{
    Renderer& renderer = RendererOf(self);
    // The managed object holds a pointer to its native block. A null object and an object without
    // a block both end up as a null pointer here.
    const MaterialPropertyBlock* block =
        properties ? static_cast<const MaterialPropertyBlock*>(GetManagedRecordPointer(properties)) : nullptr;
    // Both null cases clear the block instead of raising an error, unlike in
    // Renderer_GetPropertyBlock.
    if (block == nullptr)
        renderer.ClearPropertyBlock();
    else
        renderer.SetPropertyBlock(*block);
}
// Fills a block that the script supplies instead of returning a new one.
void Renderer_GetPropertyBlock(MonoObject* self, MonoObject* destination)
{
    Renderer& renderer = RendererOf(self);
    MaterialPropertyBlock* block =
        destination ? static_cast<MaterialPropertyBlock*>(GetManagedRecordPointer(destination)) : nullptr;
    // There is nowhere to copy to without a native block, so a missing destination raises an
    // exception.
    if (block == nullptr)
        RaiseNullReferenceFormatted("%s", "dest property block is null");
    renderer.GetPropertyBlock(*block);
}
MonoString* Renderer_get_sortingLayerName(MonoObject* self)
{
    // Held in a local so that the characters stay alive while the managed string is built from
    // them.
    const EngineString name = RendererOf(self).GetSortingLayerName();
    return NewManagedString(std::string_view(name.c_str(), name.size()));
}
void Renderer_set_sortingLayerName(MonoObject* self, MonoString* name)
{
    Renderer& renderer = RendererOf(self);
    // The script string is converted to a std::string before the renderer takes it.
    renderer.SetSortingLayerName(std::string(ScriptingStringToCpp(name)));
}
int Renderer_get_sortingLayerID(MonoObject* self)
{
    return int(RendererOf(self).GetSortingLayerID());
}
void Renderer_set_sortingLayerID(MonoObject* self, int id)
{
    // The cast keeps the bits: -1 is passed on as 4294967295, and the getter's cast to int turns
    // that back into -1.
    RendererOf(self).SetSortingLayerID(UInt32(id));
}
int Renderer_get_sortingOrder(MonoObject* self)
{
    return RendererOf(self).GetSortingOrder();
}
// Kept in 16 bits: 40000 is stored as -25536.
void Renderer_set_sortingOrder(MonoObject* self, int order)
{
    // The mask keeps the low 16 bits and the last cast reads them as signed. 65536 therefore
    // becomes 0, while -1 stays -1.
    RendererOf(self).SetSortingOrder(int16_t(uint16_t(uint32_t(order) & 0xFFFFu)));
}
// Draws one material of the renderer immediately, using the shader pass that was set last. The
// device's view and world matrices are put back afterwards, so later drawing is unaffected.
void Renderer_Render(MonoObject* self, int materialIndex)
{
    Renderer& renderer = RendererOf(self);
    // The channels say which vertex data the active pass takes; the text names the calling
    // function.
    const ChannelBindings* channels = GetLastSetPassChannels("Render");
    GfxDevice* device = CurrentGfxDevice();
    // Leaves before any matrix is changed, so a call without a pass or a device draws nothing and
    // needs no restoring.
    if (channels == nullptr || device == nullptr)
        return;
    // Both matrices are saved before the world matrix is replaced, since the device holds only the
    // current ones.
    const Matrix4x4f view = device->GetViewMatrix();
    const Matrix4x4f world = device->GetWorldMatrix();
    // Places the geometry at the renderer's own transform, whatever world matrix the caller had
    // set.
    device->SetWorldMatrix(renderer.GetTransform().GetLocalToWorldMatrix().GetPtr());
    renderer.Render(materialIndex, *channels);
    // The view goes back first and the world last, so the saved world matrix is the final one the
    // device receives.
    device->SetViewMatrix(view);
    device->SetWorldMatrix(world.GetPtr());
}

// Two functions appear twice. Renderer_set_material answers for material and sharedMaterial, and
// Renderer_set_sharedMaterials for materials and sharedMaterials, so a change to either affects
// both properties.
const InternalCallEntry kRendererCalls[] = {
    InternalCall<&Renderer_get_staticBatchRootTransform>("KavraEngine.Renderer::get_staticBatchRootTransform"),
    InternalCall<&Renderer_set_staticBatchRootTransform>("KavraEngine.Renderer::set_staticBatchRootTransform"),
    InternalCall<&Renderer_get_staticBatchIndex>("KavraEngine.Renderer::get_staticBatchIndex"),
    InternalCall<&Renderer_SetSubsetIndex>("KavraEngine.Renderer::SetSubsetIndex"),
    InternalCall<&Renderer_get_isPartOfStaticBatch>("KavraEngine.Renderer::get_isPartOfStaticBatch"),
    InternalCall<&Renderer_INTERNAL_get_worldToLocalMatrix>("KavraEngine.Renderer::INTERNAL_get_worldToLocalMatrix"),
    InternalCall<&Renderer_INTERNAL_get_localToWorldMatrix>("KavraEngine.Renderer::INTERNAL_get_localToWorldMatrix"),
    InternalCall<&Renderer_get_enabled>("KavraEngine.Renderer::get_enabled"),
    InternalCall<&Renderer_set_enabled>("KavraEngine.Renderer::set_enabled"),
    InternalCall<&Renderer_get_castShadows>("KavraEngine.Renderer::get_castShadows"),
    InternalCall<&Renderer_set_castShadows>("KavraEngine.Renderer::set_castShadows"),
    InternalCall<&Renderer_get_receiveShadows>("KavraEngine.Renderer::get_receiveShadows"),
    InternalCall<&Renderer_set_receiveShadows>("KavraEngine.Renderer::set_receiveShadows"),
    InternalCall<&Renderer_get_material>("KavraEngine.Renderer::get_material"),
    InternalCall<&Renderer_set_material>("KavraEngine.Renderer::set_material"),
    InternalCall<&Renderer_get_sharedMaterial>("KavraEngine.Renderer::get_sharedMaterial"),
    InternalCall<&Renderer_set_material>("KavraEngine.Renderer::set_sharedMaterial"),
    InternalCall<&Renderer_get_sharedMaterials>("KavraEngine.Renderer::get_sharedMaterials"),
    InternalCall<&Renderer_set_sharedMaterials>("KavraEngine.Renderer::set_sharedMaterials"),
    InternalCall<&Renderer_get_materials>("KavraEngine.Renderer::get_materials"),
    InternalCall<&Renderer_set_sharedMaterials>("KavraEngine.Renderer::set_materials"),
    InternalCall<&Renderer_INTERNAL_get_bounds>("KavraEngine.Renderer::INTERNAL_get_bounds"),
    InternalCall<&Renderer_get_lightmapIndex>("KavraEngine.Renderer::get_lightmapIndex"),
    InternalCall<&Renderer_set_lightmapIndex>("KavraEngine.Renderer::set_lightmapIndex"),
    InternalCall<&Renderer_INTERNAL_get_lightmapTilingOffset>(
        "KavraEngine.Renderer::INTERNAL_get_lightmapTilingOffset"),
    InternalCall<&Renderer_INTERNAL_set_lightmapTilingOffset>(
        "KavraEngine.Renderer::INTERNAL_set_lightmapTilingOffset"),
    InternalCall<&Renderer_get_isVisible>("KavraEngine.Renderer::get_isVisible"),
    InternalCall<&Renderer_get_useLightProbes>("KavraEngine.Renderer::get_useLightProbes"),
    InternalCall<&Renderer_set_useLightProbes>("KavraEngine.Renderer::set_useLightProbes"),
    InternalCall<&Renderer_get_lightProbeAnchor>("KavraEngine.Renderer::get_lightProbeAnchor"),
    InternalCall<&Renderer_set_lightProbeAnchor>("KavraEngine.Renderer::set_lightProbeAnchor"),
    InternalCall<&Renderer_SetPropertyBlock>("KavraEngine.Renderer::SetPropertyBlock"),
    InternalCall<&Renderer_GetPropertyBlock>("KavraEngine.Renderer::GetPropertyBlock"),
    InternalCall<&Renderer_get_sortingLayerName>("KavraEngine.Renderer::get_sortingLayerName"),
    InternalCall<&Renderer_set_sortingLayerName>("KavraEngine.Renderer::set_sortingLayerName"),
    InternalCall<&Renderer_get_sortingLayerID>("KavraEngine.Renderer::get_sortingLayerID"),
    InternalCall<&Renderer_set_sortingLayerID>("KavraEngine.Renderer::set_sortingLayerID"),
    InternalCall<&Renderer_get_sortingOrder>("KavraEngine.Renderer::get_sortingOrder"),
    InternalCall<&Renderer_set_sortingOrder>("KavraEngine.Renderer::set_sortingOrder"),
    InternalCall<&Renderer_Render>("KavraEngine.Renderer::Render"),
};

MonoObject* Skybox_get_material(MonoObject* self)
{
    // Returns the material set on this component.
    return GetManagedWrapper(ManagedObjectRef<Skybox>::GetReference(self).GetCustomSkybox());
}
void Skybox_set_material(MonoObject* self, MonoObject* material)
{
    // The native pointer from OptionalNative is passed straight on, with no null test here.
    ManagedObjectRef<Skybox>::GetReference(self).SetCustomSkybox(OptionalNative<Kavra::Material>(material));
}

const InternalCallEntry kSkyboxCalls[] = {
    InternalCall<&Skybox_get_material>("KavraEngine.Skybox::get_material"),
    InternalCall<&Skybox_set_material>("KavraEngine.Skybox::set_material"),
};
// Shared by all projector accessors, most of which then work on the frustum settings of the
// returned object.
Projector& ProjectorOf(MonoObject* self)
{
    return ManagedObjectRef<Projector>::GetReference(self);
}
float Projector_get_nearClipPlane(MonoObject* self)
{
    return ProjectorOf(self).GetFrustumSettings().nearClipPlane;
}
void Projector_set_nearClipPlane(MonoObject* self, float value)
{
    // GetFrustumSettings gives a reference, so this assignment changes the projector's own
    // settings. No setter runs and no check is made, for instance that near lies below far. The
    // other frustum setters work the same way.
    ProjectorOf(self).GetFrustumSettings().nearClipPlane = value;
}
float Projector_get_farClipPlane(MonoObject* self)
{
    return ProjectorOf(self).GetFrustumSettings().farClipPlane;
}
void Projector_set_farClipPlane(MonoObject* self, float value)
{
    ProjectorOf(self).GetFrustumSettings().farClipPlane = value;
}
float Projector_get_fieldOfView(MonoObject* self)
{
    return ProjectorOf(self).GetFrustumSettings().fieldOfView;
}
void Projector_set_fieldOfView(MonoObject* self, float value)
{
    // Stored unchanged, in the same unit in which the getter hands it back.
    ProjectorOf(self).GetFrustumSettings().fieldOfView = value;
}
float Projector_get_aspectRatio(MonoObject* self)
{
    return ProjectorOf(self).GetFrustumSettings().aspectRatio;
}
void Projector_set_aspectRatio(MonoObject* self, float value)
{
    ProjectorOf(self).GetFrustumSettings().aspectRatio = value;
}
float Projector_get_orthographicSize(MonoObject* self)
{
    return ProjectorOf(self).GetFrustumSettings().orthographicSize;
}
void Projector_set_orthographicSize(MonoObject* self, float value)
{
    ProjectorOf(self).GetFrustumSettings().orthographicSize = value;
}
MonoBoolean Projector_get_orthographic(MonoObject* self)
{
    return ProjectorOf(self).GetFrustumSettings().orthographic;
}
void Projector_set_orthographic(MonoObject* self, MonoBoolean value)
{
    // Comparing with 0 stores a clean true or false in the settings.
    ProjectorOf(self).GetFrustumSettings().orthographic = value != 0;
}
int Projector_get_ignoreLayers(MonoObject* self)
{
    return (int)ProjectorOf(self).GetIgnoreLayers();
}
void Projector_set_ignoreLayers(MonoObject* self, int value)
{
    // The value is a set of bits, so the cast matters only for the sign: -1 becomes 4294967295,
    // all 32 bits set, and reads back as -1.
    ProjectorOf(self).SetIgnoreLayers((UInt32)value);
}
MonoObject* Projector_get_material(MonoObject* self)
{
    // GetMaterial's result goes straight to the wrapper, with no Dereference step as for renderer
    // slots.
    return GetManagedWrapper(ProjectorOf(self).GetMaterial());
}
// The queue stays until the projector is listed again (enabled anew).
void Projector_set_material(MonoObject* self, MonoObject* material)
{
    ProjectorOf(self).SetMaterial(OptionalNative<Kavra::Material>(material));
}

// Every projector property has a getter row and a setter row.
const InternalCallEntry kProjectorCalls[] = {
    InternalCall<&Projector_get_nearClipPlane>("KavraEngine.Projector::get_nearClipPlane"),
    InternalCall<&Projector_set_nearClipPlane>("KavraEngine.Projector::set_nearClipPlane"),
    InternalCall<&Projector_get_farClipPlane>("KavraEngine.Projector::get_farClipPlane"),
    InternalCall<&Projector_set_farClipPlane>("KavraEngine.Projector::set_farClipPlane"),
    InternalCall<&Projector_get_fieldOfView>("KavraEngine.Projector::get_fieldOfView"),
    InternalCall<&Projector_set_fieldOfView>("KavraEngine.Projector::set_fieldOfView"),
    InternalCall<&Projector_get_aspectRatio>("KavraEngine.Projector::get_aspectRatio"),
    InternalCall<&Projector_set_aspectRatio>("KavraEngine.Projector::set_aspectRatio"),
    InternalCall<&Projector_get_orthographicSize>("KavraEngine.Projector::get_orthographicSize"),
    InternalCall<&Projector_set_orthographicSize>("KavraEngine.Projector::set_orthographicSize"),
    InternalCall<&Projector_get_orthographic>("KavraEngine.Projector::get_orthographic"),
    InternalCall<&Projector_set_orthographic>("KavraEngine.Projector::set_orthographic"),
    InternalCall<&Projector_get_ignoreLayers>("KavraEngine.Projector::get_ignoreLayers"),
    InternalCall<&Projector_set_ignoreLayers>("KavraEngine.Projector::set_ignoreLayers"),
    InternalCall<&Projector_get_material>("KavraEngine.Projector::get_material"),
    InternalCall<&Projector_set_material>("KavraEngine.Projector::set_material"),
};

// Returns the LensFlare component; the Flare it shows is a separate object that the component
// refers to.
LensFlare& FlareOf(MonoObject* self)
{
    return ManagedObjectRef<LensFlare>::GetReference(self);
}
MonoObject* LensFlare_get_flare(MonoObject* self)
{
    // Reads go straight to the member fields, while writes go through the Set methods, so a change
    // made by a script passes through the component's own code.
    return GetManagedWrapper(FlareOf(self).m_Flare.Dereference());
}
void LensFlare_set_flare(MonoObject* self, MonoObject* flare)
{
    // Flare here is the type of the referenced object, not of the component.
    FlareOf(self).SetFlare(OptionalNative<Flare>(flare));
}
float LensFlare_get_brightness(MonoObject* self)
{
    return FlareOf(self).m_Brightness;
}
void LensFlare_set_brightness(MonoObject* self, float value)
{
    FlareOf(self).SetBrightness(value);
}
float LensFlare_get_fadeSpeed(MonoObject* self)
{
    return FlareOf(self).m_FadeSpeed;
}
void LensFlare_set_fadeSpeed(MonoObject* self, float value)
{
    FlareOf(self).SetFadeSpeed(value);
}
void LensFlare_INTERNAL_get_color(MonoObject* self, ColorRGBAf* out)
{
    *out = FlareOf(self).m_Color;
}
void LensFlare_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* value)
{
    // The color arrives by pointer and is dereferenced for SetColor; the getter copies m_Color out
    // the same way.
    FlareOf(self).SetColor(*value);
}

const InternalCallEntry kLensFlareCalls[] = {
    InternalCall<&LensFlare_get_flare>("KavraEngine.LensFlare::get_flare"),
    InternalCall<&LensFlare_set_flare>("KavraEngine.LensFlare::set_flare"),
    InternalCall<&LensFlare_get_brightness>("KavraEngine.LensFlare::get_brightness"),
    InternalCall<&LensFlare_set_brightness>("KavraEngine.LensFlare::set_brightness"),
    InternalCall<&LensFlare_get_fadeSpeed>("KavraEngine.LensFlare::get_fadeSpeed"),
    InternalCall<&LensFlare_set_fadeSpeed>("KavraEngine.LensFlare::set_fadeSpeed"),
    InternalCall<&LensFlare_INTERNAL_get_color>("KavraEngine.LensFlare::INTERNAL_get_color"),
    InternalCall<&LensFlare_INTERNAL_set_color>("KavraEngine.LensFlare::INTERNAL_set_color"),
};
} // namespace

// The first argument names the table and the second is its array of rows. A row added to an array
// above needs no change here, but a new array does need its own line.
KAVRA_INTERNAL_CALL_TABLE(Renderer, kRendererCalls);
KAVRA_INTERNAL_CALL_TABLE(LensFlare, kLensFlareCalls);
KAVRA_INTERNAL_CALL_TABLE(Skybox, kSkyboxCalls);
KAVRA_INTERNAL_CALL_TABLE(Projector, kProjectorCalls);

// KavraEngine.Mesh, MeshFilter and CombineInstance: meshes made by scripts,
// their vertex channels, indices, submeshes, skins and blend-shape names.
// Unreadable meshes refuse the channel and index calls with a logged error.
#include <cstring>
#include <string>

#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/bindings/GraphicsBindingHelpers.h"
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshCombiner.h"
#include "Runtime/meshes/TriangleStripper.h"
#include "Runtime/meshes/Renderer.h"

namespace
{
// Gives the native mesh behind a managed wrapper. Callers get a reference, so they make no null
// test of their own.
Mesh& MeshOf(MonoObject* self)
{
    return ManagedObjectRef<Mesh>::GetReference(self);
}

// False (after "Not allowed to <what> on mesh '<name>'") when scripts may not
// touch the mesh's data.
bool Readable(const Mesh& mesh, const char* what)
{
    if (mesh.GetIsReadable())
        return true;
    // With what = "access vertices" and a mesh named Cube this reads "Not allowed to access
    // vertices on mesh 'Cube'". It is logged, not raised, so control returns to the caller, which
    // has to skip the work itself.
    ErrorString(FormatString("Not allowed to %s on mesh '%s'", what, mesh.GetName()).c_str());
    return false;
}

// Copies native values into a new managed array. The member pointer picks the managed element
// class, and T must have that class's size and layout, because the elements are copied as raw
// bytes. No values give an array of length 0, not null.
template<class T>
MonoArray* ToManaged(MonoClass* CommonScriptingClasses::*member, const DynamicArray<T>& values)
{
    MonoArray* array = NewCommonValueArray(member, sizeof(T), int(values.size()));
    // An empty array has no element 0 to take the address of, so the copy is skipped.
    if (!values.empty())
        std::memcpy(ManagedArrayElementAddress(array, 0, sizeof(T)), values.data(), values.size() * sizeof(T));
    return array;
}

// Points straight into the managed array's storage, without a copy, so the pointer is good only
// while that array lives. A length of 0 gives nullptr; callers pass the length alongside, so the
// pair is (nullptr, 0).
template<class T>
const T* DataOf(MonoArray* array)
{
    return ManagedArrayLength(array) > 0 ? static_cast<const T*>(ManagedArrayElementAddress(array, 0, sizeof(T)))
                                         : nullptr;
}

// The same copy as ToManaged, with the element fixed to int32. The unsigned indices keep their 4
// bytes and are only read as signed on the managed side.
MonoArray* IntArray(const DynamicArray<UInt32>& indices)
{
    MonoArray* array = NewCommonValueArray(&CommonScriptingClasses::int32, 4, int(indices.size()));
    if (!indices.empty())
        std::memcpy(ManagedArrayElementAddress(array, 0, 4), indices.data(), indices.size() * 4);
    return array;
}

void Mesh_Internal_Create(MonoObject* self)
{
    // Checked before the mesh is allocated, so that a raise here leaves no native mesh behind
    // without a wrapper.
    CheckNotNullOrRaise(self);
    Mesh* mesh = NewObjectFromCode<Mesh>(kMemBaseObject);
    BindManagedWrapper(self, mesh);
    // Comes last, when the mesh is already bound to its wrapper.
    mesh->FinishLoad(kFinishLoadCreated);
}
void Mesh_Clear(MonoObject* self, MonoBoolean keepVertexLayout)
{
    // Readability is not asked for here, unlike in the channel calls; any non-zero
    // keepVertexLayout counts as true.
    MeshOf(self).Clear(keepVertexLayout != 0);
}
MonoBoolean Mesh_get_isReadable(MonoObject* self)
{
    return MeshOf(self).GetIsReadable();
}

// Shared body of the channel getters. The Mesh method is a template argument, so each accessor
// below only names its element type, its managed class and the wording of the error.
template<class T, void (Mesh::*Get)(DynamicArray<T>&) const>
MonoArray* GetChannel(MonoObject* self, MonoClass* CommonScriptingClasses::*member, const char* what)
{
    Mesh& mesh = MeshOf(self);
    // Scratch storage: the values are copied into the managed array before this goes out of scope.
    DynamicArray<T> values(kMemTempAlloc);
    if (Readable(mesh, what))
        (mesh.*Get)(values);
    // Reached for a refused mesh too. The values are then still empty, so the script gets an empty
    // array after the error, not null.
    return ToManaged(member, values);
}

// Counterpart of GetChannel: hands the managed storage and its length directly to the Mesh method.
// A refused mesh keeps its old channel.
template<class T, void (Mesh::*Set)(const T*, size_t)>
void SetChannel(MonoObject* self, MonoArray* values, const char* what)
{
    Mesh& mesh = MeshOf(self);
    if (Readable(mesh, what))
        (mesh.*Set)(DataOf<T>(values), size_t(ManagedArrayLength(values)));
}

MonoArray* Mesh_get_vertices(MonoObject* self)
{
    return GetChannel<Vector3f, &Mesh::GetVertices>(self, &CommonScriptingClasses::vector3, "access vertices");
}
void Mesh_set_vertices(MonoObject* self, MonoArray* values)
{
    SetChannel<Vector3f, &Mesh::SetVertices>(self, values, "access vertices");
}
MonoArray* Mesh_get_normals(MonoObject* self)
{
    return GetChannel<Vector3f, &Mesh::GetNormals>(self, &CommonScriptingClasses::vector3, "access normals");
}
void Mesh_set_normals(MonoObject* self, MonoArray* values)
{
    SetChannel<Vector3f, &Mesh::SetNormals>(self, values, "access normals");
}
MonoArray* Mesh_get_tangents(MonoObject* self)
{
    return GetChannel<Vector4f, &Mesh::GetTangents>(self, &CommonScriptingClasses::vector4, "access tangents");
}
void Mesh_set_tangents(MonoObject* self, MonoArray* values)
{
    SetChannel<Vector4f, &Mesh::SetTangents>(self, values, "access tangents");
}
// Does what GetChannel does, but Mesh::GetUv also takes a set number, so it does not fit that
// template's method signature.
MonoArray* GetUv(MonoObject* self, int set, const char* what)
{
    Mesh& mesh = MeshOf(self);
    DynamicArray<Vector2f> values(kMemTempAlloc);
    if (Readable(mesh, what))
        mesh.GetUv(set, values);
    return ToManaged(&CommonScriptingClasses::vector2, values);
}
// Separate from SetChannel for the same reason: the set number comes before the data.
void SetUv(MonoObject* self, int set, MonoArray* values, const char* what)
{
    Mesh& mesh = MeshOf(self);
    if (Readable(mesh, what))
        mesh.SetUv(set, DataOf<Vector2f>(values), size_t(ManagedArrayLength(values)));
}
MonoArray* Mesh_get_uv(MonoObject* self)
{
    return GetUv(self, 0, "access uv");
}
void Mesh_set_uv(MonoObject* self, MonoArray* values)
{
    SetUv(self, 0, values, "access uv");
}
MonoArray* Mesh_get_uv2(MonoObject* self)
{
    // Sets count from 0 while the managed names count from 1, so uv2 is set 1.
    return GetUv(self, 1, "access uv2");
}
void Mesh_set_uv2(MonoObject* self, MonoArray* values)
{
    SetUv(self, 1, values, "access uv2");
}
void Mesh_INTERNAL_get_bounds(MonoObject* self, AABB* out)
{
    *out = MeshOf(self).GetBounds();
}
void Mesh_INTERNAL_set_bounds(MonoObject* self, const AABB* bounds)
{
    // Neither bounds accessor asks for readability, so both also work on a mesh whose vertex data
    // is closed to scripts.
    MeshOf(self).SetBounds(*bounds);
}
MonoArray* Mesh_get_colors(MonoObject* self)
{
    return GetChannel<ColorRGBAf, &Mesh::GetColors>(self, &CommonScriptingClasses::color, "access colors");
}
void Mesh_set_colors(MonoObject* self, MonoArray* values)
{
    SetChannel<ColorRGBAf, &Mesh::SetColors>(self, values, "access colors");
}
MonoArray* Mesh_get_colors32(MonoObject* self)
{
    // Uses the same wording as the float colours, so the logged error does not tell which of the
    // two properties was used.
    return GetChannel<ColorRGBA32, &Mesh::GetColors32>(self, &CommonScriptingClasses::color32, "access colors");
}
void Mesh_set_colors32(MonoObject* self, MonoArray* values)
{
    SetChannel<ColorRGBA32, &Mesh::SetColors32>(self, values, "access colors");
}
void Mesh_RecalculateBounds(MonoObject* self)
{
    Mesh& mesh = MeshOf(self);
    // On an unreadable mesh the error is logged and the bounds stay as they were.
    if (Readable(mesh, "call RecalculateBounds()"))
        mesh.RecalculateBounds();
}
void Mesh_RecalculateNormals(MonoObject* self)
{
    Mesh& mesh = MeshOf(self);
    if (Readable(mesh, "call RecalculateNormals()"))
        mesh.RecalculateNormals();
}
void Mesh_Optimize(MonoObject* self)
{
    MeshOf(self);
}
MonoArray* Mesh_get_triangles(MonoObject* self)
{
    Mesh& mesh = MeshOf(self);
    DynamicArray<UInt32> indices(kMemTempAlloc);
    if (Readable(mesh, "access triangles"))
        mesh.GetTriangles(indices);
    return IntArray(indices);
}
void Mesh_set_triangles(MonoObject* self, MonoArray* triangles)
{
    Mesh& mesh = MeshOf(self);
    // Leaves before anything is changed: a refused call must not cut the mesh down to one submesh
    // either.
    if (!Readable(mesh, "access triangles"))
        return;
    // Whatever submeshes there were, the mesh is set to one before its indices are written, so
    // that submesh 0 exists for the next call.
    mesh.SetSubMeshCount(1);
    // The zeros are, in order, submesh 0, topology 0 and a last argument that each SetIndices call
    // on a mesh in these bindings leaves at 0.
    mesh.SetIndices(DataOf<int>(triangles), size_t(ManagedArrayLength(triangles)), 0, 0, 0);
}
MonoArray* Mesh_GetTriangles(MonoObject* self, int submesh)
{
    Mesh& mesh = MeshOf(self);
    DynamicArray<UInt32> indices(kMemTempAlloc);
    // Going through unsigned turns a negative submesh into a large index: -1 becomes 4294967295. A
    // plain test against the submesh count is then enough to catch it.
    if (Readable(mesh, "call GetTriangles()"))
        mesh.GetSubmeshTriangles(indices, size_t(unsigned(submesh)));
    return IntArray(indices);
}
void Mesh_SetTriangles(MonoObject* self, MonoArray* triangles, int submesh)
{
    Mesh& mesh = MeshOf(self);
    // Replaces one submesh's indices with topology 0. The submesh count is not touched here,
    // unlike in the triangles setter above.
    if (Readable(mesh, "call SetTriangles()"))
        mesh.SetIndices(DataOf<int>(triangles), size_t(ManagedArrayLength(triangles)), size_t(unsigned(submesh)), 0, 0);
}
MonoArray* Mesh_GetIndices(MonoObject* self, int submesh)
{
    Mesh& mesh = MeshOf(self);
    DynamicArray<UInt32> indices(kMemTempAlloc);
    if (Readable(mesh, "call GetIndices()"))
        mesh.GetIndices(indices, size_t(unsigned(submesh)));
    return IntArray(indices);
}
void Mesh_SetIndices(MonoObject* self, MonoArray* indices, int topology, int submesh)
{
    Mesh& mesh = MeshOf(self);
    // The topology is handed on as the raw number the script passed.
    if (Readable(mesh, "call SetIndices()"))
        mesh.SetIndices(DataOf<int>(indices), size_t(ManagedArrayLength(indices)), size_t(unsigned(submesh)), topology,
                        0);
}
// The strip is not stored as such: it is expanded into a triangle list, which then replaces the
// submesh's indices under topology 0.
void Mesh_SetTriangleStrip(MonoObject* self, MonoArray* strip, int submesh)
{
    Mesh& mesh = MeshOf(self);
    DynamicArray<UInt32> triangles(kMemTempAlloc);
    // Raised before the array's length and data are read below.
    if (strip == nullptr)
        RaiseNullReferenceFormatted("%s", "strip array is null");
    // The cast only changes signedness; int and its unsigned counterpart may be read through each
    // other. A strip of 4 indices describes 2 triangles, which is 6 indices as a list.
    StripToTriangles(reinterpret_cast<const UInt32*>(DataOf<int>(strip)), size_t(ManagedArrayLength(strip)), triangles);
    mesh.SetIndices(triangles.empty() ? nullptr : triangles.data(), triangles.size(), size_t(unsigned(submesh)), 0, 0);
}

// Builds a strip from the submesh's triangles on each call, so it need not equal the strip once
// given to SetTriangleStrip, whose order was lost in the expansion.
MonoArray* Mesh_GetTriangleStrip(MonoObject* self, int submesh)
{
    Mesh& mesh = MeshOf(self);
    DynamicArray<UInt32> triangles(kMemTempAlloc), strip(kMemTempAlloc);
    mesh.GetSubmeshTriangles(triangles, size_t(unsigned(submesh)));
    // With no triangles the stripper is not run, and the script gets an empty array.
    if (!triangles.empty())
        Stripify(triangles.data(), triangles.size(), strip);
    return IntArray(strip);
}

// The managed CombineInstance's layout.
struct CombineInstanceRecord
{
    // Read in place from the managed array, so the order, types and size of the fields must stay
    // in step with the managed struct.
    int meshInstanceID;
    int subMeshIndex;
    Matrix4x4f transform;
};
// 4 + 4 bytes of ints and 16 floats of 4 bytes make 72. This catches a change of size, but not two
// fields of equal size being swapped.
static_assert(sizeof(CombineInstanceRecord) == 72, "managed CombineInstance layout");

// Translates the managed records into native CombineInstances, turning instance IDs into mesh
// pointers, and leaves the merging itself to CombineMeshes. Both flags are passed on unread.
void Mesh_CombineMeshes(MonoObject* self, MonoArray* combine, bool mergeSubMeshes, bool useMatrices)
{
    Mesh& target = MeshOf(self);
    if (combine == nullptr)
        RaiseNullReferenceFormatted("%s", "combine array is null");
    const int count = ManagedArrayLength(combine);
    // Null for an empty array, but then count is 0 and the loop below never reads it.
    const CombineInstanceRecord* records = DataOf<CombineInstanceRecord>(combine);
    CombineInstances instances(kMemTempAlloc);
    instances.resize(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        // ID 0 means no mesh and is not looked up. The entry still keeps its slot with a null
        // mesh, so instances and records stay aligned index by index.
        instances[i].mesh = records[i].meshInstanceID ? PPtr<Mesh>(records[i].meshInstanceID).Dereference() : nullptr;
        instances[i].subMeshIndex = records[i].subMeshIndex;
        instances[i].transform = records[i].transform;
    }
    CombineMeshes(instances, target, mergeSubMeshes, useMatrices);
}

int Mesh_GetTopology(MonoObject* self, int submesh)
{
    Mesh& mesh = MeshOf(self);
    // One test covers both ends: as unsigned, -1 becomes 4294967295 and fails like any index that
    // is too large. It has to come before the GetSubMeshFast lookup below.
    if (unsigned(submesh) >= mesh.GetSubMeshCount())
    {
        ErrorString("Failed getting topology. Submesh index is out of bounds.");
        // Also the topology number that the triangle calls above store, so only the logged error
        // tells a failure from a real 0.
        return 0;
    }
    return mesh.GetSubMeshFast(size_t(submesh)).topology;
}
int Mesh_get_vertexCount(MonoObject* self)
{
    return int(MeshOf(self).GetVertexCount());
}
int Mesh_get_subMeshCount(MonoObject* self)
{
    return int(MeshOf(self).GetSubMeshCount());
}
void Mesh_set_subMeshCount(MonoObject* self, int count)
{
    Mesh& mesh = MeshOf(self);
    // Tested while still signed: cast to size_t, -1 would ask for an enormous number of submeshes.
    if (count < 0)
    {
        ErrorString("subMeshCount can't be set to negative value");
        return;
    }
    mesh.SetSubMeshCount(size_t(count));
}
MonoArray* Mesh_get_boneWeights(MonoObject* self)
{
    // Skin data is not behind the readability test: weights and bind poses can be read and set on
    // any mesh.
    return ToManaged(&CommonScriptingClasses::boneWeight, MeshOf(self).GetBoneWeights());
}
void Mesh_set_boneWeights(MonoObject* self, MonoArray* weights)
{
    // BoneInfluence is read directly from the managed array's memory, so its layout must match the
    // managed bone weight struct.
    MeshOf(self).SetBoneWeights(DataOf<BoneInfluence>(weights), size_t(ManagedArrayLength(weights)));
}
MonoArray* Mesh_get_bindposes(MonoObject* self)
{
    return ToManaged(&CommonScriptingClasses::matrix4x4, MeshOf(self).GetBindPoses());
}
void Mesh_set_bindposes(MonoObject* self, MonoArray* poses)
{
    MeshOf(self).SetBindPoses(DataOf<Matrix4x4f>(poses), size_t(ManagedArrayLength(poses)));
}
void Mesh_MarkDynamic(MonoObject* self)
{
    Mesh& mesh = MeshOf(self);
    // Asks the mesh directly and not through Readable, so an unreadable mesh is passed over
    // without an error.
    if (mesh.GetIsReadable())
        mesh.MarkDynamic();
}
void Mesh_UploadMeshData(MonoObject* self, MonoBoolean markNoLongerReadable)
{
    Mesh& mesh = MeshOf(self);
    // Silent in the same way: on a mesh that is already unreadable the call does nothing.
    if (mesh.GetIsReadable())
        mesh.UploadMeshData(markNoLongerReadable != 0);
}
int Mesh_get_blendShapeCount(MonoObject* self)
{
    // The count of channels, and so the limit for GetBlendShapeName: valid indices run from 0 to
    // one less than this.
    return int(MeshOf(self).GetBlendShapeData().channels.size());
}
MonoString* Mesh_GetBlendShapeName(MonoObject* self, int index)
{
    const auto& channels = MeshOf(self).GetBlendShapeData().channels;
    // Raises, where the submesh calls only log. The sign is tested first, so the cast to size_t
    // sees only values of 0 or more.
    if (index < 0 || size_t(index) >= channels.size())
        RaiseArgumentError("%s", "Blend shape data index out of range.");
    return NewManagedString(std::string_view(channels[size_t(index)].name));
}
// -1 for a name no channel has.
int Mesh_GetBlendShapeIndex(MonoObject* self, MonoString* name)
{
    const auto& channels = MeshOf(self).GetBlendShapeData().channels;
    const std::string wanted(ScriptingStringToCpp(name));
    // An exact, case-sensitive comparison in channel order, so when two channels share a name the
    // lower index is returned. The result can be passed straight to GetBlendShapeName.
    for (size_t i = 0; i < channels.size(); ++i)
        if (wanted == std::string_view(channels[i].name))
            return int(i);
    return -1;
}

// get_isReadable and get_canAccess are two managed names for the same function, so they cannot
// disagree.
const InternalCallEntry kMeshCalls[] = {
    InternalCall<&Mesh_Internal_Create>("KavraEngine.Mesh::Internal_Create"),
    InternalCall<&Mesh_Clear>("KavraEngine.Mesh::Clear"),
    InternalCall<&Mesh_get_isReadable>("KavraEngine.Mesh::get_isReadable"),
    InternalCall<&Mesh_get_isReadable>("KavraEngine.Mesh::get_canAccess"),
    InternalCall<&Mesh_get_vertices>("KavraEngine.Mesh::get_vertices"),
    InternalCall<&Mesh_set_vertices>("KavraEngine.Mesh::set_vertices"),
    InternalCall<&Mesh_get_normals>("KavraEngine.Mesh::get_normals"),
    InternalCall<&Mesh_set_normals>("KavraEngine.Mesh::set_normals"),
    InternalCall<&Mesh_get_tangents>("KavraEngine.Mesh::get_tangents"),
    InternalCall<&Mesh_set_tangents>("KavraEngine.Mesh::set_tangents"),
    InternalCall<&Mesh_get_uv>("KavraEngine.Mesh::get_uv"),
    InternalCall<&Mesh_set_uv>("KavraEngine.Mesh::set_uv"),
    InternalCall<&Mesh_get_uv2>("KavraEngine.Mesh::get_uv2"),
    InternalCall<&Mesh_set_uv2>("KavraEngine.Mesh::set_uv2"),
    InternalCall<&Mesh_INTERNAL_get_bounds>("KavraEngine.Mesh::INTERNAL_get_bounds"),
    InternalCall<&Mesh_INTERNAL_set_bounds>("KavraEngine.Mesh::INTERNAL_set_bounds"),
    InternalCall<&Mesh_get_colors>("KavraEngine.Mesh::get_colors"),
    InternalCall<&Mesh_set_colors>("KavraEngine.Mesh::set_colors"),
    InternalCall<&Mesh_get_colors32>("KavraEngine.Mesh::get_colors32"),
    InternalCall<&Mesh_set_colors32>("KavraEngine.Mesh::set_colors32"),
    InternalCall<&Mesh_RecalculateBounds>("KavraEngine.Mesh::RecalculateBounds"),
    InternalCall<&Mesh_RecalculateNormals>("KavraEngine.Mesh::RecalculateNormals"),
    InternalCall<&Mesh_Optimize>("KavraEngine.Mesh::Optimize"),
    InternalCall<&Mesh_get_triangles>("KavraEngine.Mesh::get_triangles"),
    InternalCall<&Mesh_set_triangles>("KavraEngine.Mesh::set_triangles"),
    InternalCall<&Mesh_GetTriangles>("KavraEngine.Mesh::GetTriangles"),
    InternalCall<&Mesh_SetTriangles>("KavraEngine.Mesh::SetTriangles"),
    InternalCall<&Mesh_GetIndices>("KavraEngine.Mesh::GetIndices"),
    InternalCall<&Mesh_SetIndices>("KavraEngine.Mesh::SetIndices"),
    InternalCall<&Mesh_GetTopology>("KavraEngine.Mesh::GetTopology"),
    InternalCall<&Mesh_get_vertexCount>("KavraEngine.Mesh::get_vertexCount"),
    InternalCall<&Mesh_get_subMeshCount>("KavraEngine.Mesh::get_subMeshCount"),
    InternalCall<&Mesh_set_subMeshCount>("KavraEngine.Mesh::set_subMeshCount"),
    InternalCall<&Mesh_SetTriangleStrip>("KavraEngine.Mesh::SetTriangleStrip"),
    InternalCall<&Mesh_GetTriangleStrip>("KavraEngine.Mesh::GetTriangleStrip"),
    InternalCall<&Mesh_CombineMeshes>("KavraEngine.Mesh::CombineMeshes"),
    InternalCall<&Mesh_get_boneWeights>("KavraEngine.Mesh::get_boneWeights"),
    InternalCall<&Mesh_set_boneWeights>("KavraEngine.Mesh::set_boneWeights"),
    InternalCall<&Mesh_get_bindposes>("KavraEngine.Mesh::get_bindposes"),
    InternalCall<&Mesh_set_bindposes>("KavraEngine.Mesh::set_bindposes"),
    InternalCall<&Mesh_MarkDynamic>("KavraEngine.Mesh::MarkDynamic"),
    InternalCall<&Mesh_UploadMeshData>("KavraEngine.Mesh::UploadMeshData"),
    InternalCall<&Mesh_get_blendShapeCount>("KavraEngine.Mesh::get_blendShapeCount"),
    InternalCall<&Mesh_GetBlendShapeName>("KavraEngine.Mesh::GetBlendShapeName"),
    InternalCall<&Mesh_GetBlendShapeIndex>("KavraEngine.Mesh::GetBlendShapeIndex"),
};

// ---------------------------------------------------------------- MeshFilter

MeshFilter& FilterOf(MonoObject* self)
{
    return ManagedObjectRef<MeshFilter>::GetReference(self);
}
MonoObject* MeshFilter_get_mesh(MonoObject* self)
{
    // Goes through the instantiated mesh, where get_sharedMesh below hands out the shared one.
    return GetManagedWrapper(FilterOf(self).GetInstantiatedMesh());
}
void MeshFilter_set_mesh(MonoObject* self, MonoObject* mesh)
{
    // Serves both setters: assigning mesh sets the shared mesh just as assigning sharedMesh does.
    FilterOf(self).SetSharedMesh(OptionalNative<Mesh>(mesh));
}
MonoObject* MeshFilter_get_sharedMesh(MonoObject* self)
{
    return GetManagedWrapper(FilterOf(self).GetSharedMesh());
}

// The getters are separate functions, but set_mesh is entered twice, once for each property.
const InternalCallEntry kMeshFilterCalls[] = {
    InternalCall<&MeshFilter_get_mesh>("KavraEngine.MeshFilter::get_mesh"),
    InternalCall<&MeshFilter_set_mesh>("KavraEngine.MeshFilter::set_mesh"),
    InternalCall<&MeshFilter_get_sharedMesh>("KavraEngine.MeshFilter::get_sharedMesh"),
    InternalCall<&MeshFilter_set_mesh>("KavraEngine.MeshFilter::set_sharedMesh"),
};

// The mesh of a combine instance: 0 is none.
MonoObject* CombineInstance_InternalGetMesh(int instanceID)
{
    // The same rule as in Mesh_CombineMeshes: ID 0 is answered with null at once, without a
    // lookup.
    return instanceID ? GetManagedWrapper(PPtr<Mesh>(instanceID).Dereference()) : nullptr;
}

const InternalCallEntry kCombineInstanceCalls[] = {
    InternalCall<&CombineInstance_InternalGetMesh>("KavraEngine.CombineInstance::InternalGetMesh"),
};
} // namespace

// One line for each managed class bound above; the arrays sit in the unnamed namespace and are
// reached from here.
KAVRA_INTERNAL_CALL_TABLE(Mesh, kMeshCalls);
KAVRA_INTERNAL_CALL_TABLE(MeshFilter, kMeshFilterCalls);
KAVRA_INTERNAL_CALL_TABLE(CombineInstance, kCombineInstanceCalls);

/*
 * Builds a mesh from arbitrary bytes and drives the code that walks its data. Classes are
 * registered first, then the bytes go through Transfer and FinishLoad, and Exercise runs on the
 * mesh, on a scaled copy and on a copy refilled from compressed data. A last step writes the mesh
 * back to memory.
 */
#include "Runtime/meshes/fuzz/MeshFuzzEntry.h"

#include "Runtime/foundation/LogReport.h"
#include "Runtime/meshes/CompressedMesh.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/persistence/MemoryCacher.h"
#include "Runtime/persistence/TransferBackEnds.h"

void EnsureMeshClassesRegistered()
{
    static bool done = false;
    if (done)
        return;
    // Registration must run once only; both class sets are registered before the class records and
    // message table are built.
    done = true;
    RegisterMeshClasses();
    RegisterEngineClasses();
    InitAllClassRecords();
    BuildMessageTable();
    RunClassInitializeCallbacks();
}

namespace
{
// The results are thrown away: the calls matter for the index, skin and vertex data they walk.
void Exercise(Mesh& mesh)
{
    DynamicArray<UInt32> triangles(kMemTempAlloc);
    mesh.GetTriangles(triangles);
    for (size_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        mesh.GetIndices(triangles, s);
        mesh.UpdateSubMeshVertexRange(s);
    }
    UInt32 t[3];
    mesh.GetTriangle(0, t);
    mesh.GetPrimitiveCount();
    mesh.GetSkinInfluence(1);
    mesh.GetSkinInfluence(2);
    mesh.GetMaxBoneIndex();
    mesh.GetCachedBonesBounds();
    DynamicArray<Vector3f> positions(kMemTempAlloc);
    mesh.GetVertices(positions);
    DynamicArray<ColorRGBAf> colors(kMemTempAlloc);
    mesh.GetColors(colors);
    mesh.RecalculateBounds();
}
} // namespace

int FuzzMeshRead(const uint8_t* data, size_t size)
{
    EnsureMeshClassesRegistered();
    LogCapture quiet;
    DynamicArray<UInt8> bytes(kMemTempAlloc);
    bytes.assign(data, data + size);
    Mesh* mesh = NewObjectFromCode<Mesh>();
    {
        // The scope ends the reader and its cacher before FinishLoad works on the mesh.
        MemoryCacheReader cacher(bytes);
        BinaryObjectReader reader(0);
        reader.GetCachedReader().InitRead(cacher, 0, bytes.size());
        mesh->Transfer(reader);
        reader.GetCachedReader().End();
    }
    mesh->FinishLoad(kFinishLoadFromFile);
    Exercise(*mesh);

    // A scaled copy, a compressed copy read back, and the mesh written again.
    Mesh* copy = NewObjectFromCode<Mesh>();
    Matrix4x4f scale;
    scale.SetScale(Vector3f(1, 2, 3));
    copy->CopyTransformed(*mesh, scale);
    copy->RecalculateNormals();
    Exercise(*copy);
    CompressedMesh compressed;
    // The input's size picks the compression argument, 1 to 3: 7 bytes give 1 + 7 % 3 = 2.
    compressed.Compress(*mesh, 1 + (int)(size % 3));
    compressed.Decompress(*copy);
    Exercise(*copy);
    DynamicArray<UInt8> written(kMemTempAlloc);
    {
        MemoryCacheWriter cacher(written);
        BinaryObjectWriter writer(0);
        writer.GetCachedWriter().InitWrite(cacher);
        mesh->Transfer(writer);
        writer.GetCachedWriter().CompleteWriting();
    }
    // Both meshes are destroyed so that repeated runs do not pile up objects.
    DestroySingleObject(copy);
    DestroySingleObject(mesh);
    return 0;
}

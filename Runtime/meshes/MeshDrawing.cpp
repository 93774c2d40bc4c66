/*
 * Draws submeshes of a mesh through its shared vertex buffer. The matrix variants end in
 * DrawMeshWithMatrix, which sets the view and world matrices on the device, draws one or all
 * submeshes and puts both matrices back. The camera's view comes from a hook held in a file-level
 * pointer; while that is unset, the device's current view is used.
 */
#include "Runtime/meshes/Mesh.h"

#include <algorithm>

#include "Runtime/foundation/math/Quaternion.h"
#include "Runtime/foundation/math/Rotation.h"
#include "Runtime/gfxdevice/GfxDevice.h"

namespace
{
CurrentCameraViewMatrixFn g_CurrentCameraViewMatrix = nullptr;
}

void SetCurrentCameraViewMatrixHook(CurrentCameraViewMatrixFn fn)
{
    g_CurrentCameraViewMatrix = fn;
}

bool GetCurrentCameraViewMatrix(Matrix4x4f& out)
{
    // False if no hook is set or the hook itself declines.
    return g_CurrentCameraViewMatrix && g_CurrentCameraViewMatrix(out);
}

void DrawMeshSubsetWithVBO(VBO& vbo, const Mesh& mesh, const ChannelBindings& bindings, int subMeshIndex)
{
    const size_t count = mesh.GetSubMeshCount();
    if (count == 0)
        return;
    // Any index past the end, a negative one taken as unsigned too, draws the last.
    const size_t index = std::min<size_t>(static_cast<unsigned>(subMeshIndex), count - 1);
    // With 3 submeshes, index 7 and index -1 (4294967295 as unsigned) both end up at 2.
    const SubMesh& sm = mesh.GetSubMeshFast(index);
    if (sm.indexCount == 0)
        return;
    vbo.Draw(bindings, sm.firstByte, (int)sm.indexCount, sm.topology, (int)sm.firstVertex, (int)sm.vertexCount);
}

void DrawMeshSubMesh(const ChannelBindings& bindings, Mesh& mesh, int subMeshIndex)
{
    // The buffer is requested for the channels the bindings read; if there is none, nothing is
    // drawn.
    if (VBO* vbo = mesh.GetSharedVBO(bindings.sourceMask))
        DrawMeshSubsetWithVBO(*vbo, mesh, bindings, subMeshIndex);
}

// Here -1 means every submesh, unlike in the functions above, where it would be clamped to the
// last one.
void DrawMeshWithMatrix(const ChannelBindings& bindings, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex,
                        int transformType)
{
    GfxDevice& device = GetGfxDevice();
    // Copies, since the calls below overwrite the device's matrices.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    Matrix4x4f cameraView;
    if (GetCurrentCameraViewMatrix(cameraView))
        device.SetViewMatrix(cameraView);
    device.SetWorldMatrixAndType(matrix.GetPtr(), transformType);
    if (subMeshIndex == -1)
    {
        for (size_t i = 0; i < mesh.GetSubMeshCount(); ++i)
            DrawMeshSubMesh(bindings, mesh, (int)i);
    }
    else
        DrawMeshSubMesh(bindings, mesh, subMeshIndex);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld.GetPtr());
}

void DrawMeshNowTR(const ChannelBindings& bindings, Mesh& mesh, const Vector3f& position, const Quaternionf& rotation,
                   int subMeshIndex)
{
    Matrix4x4f m;
    // Built from position and rotation only, so the matrix has no scale.
    m.SetTR(position, rotation);
    DrawMeshWithMatrix(bindings, mesh, m, subMeshIndex, 0);
}

void DrawMeshNowMatrix(const ChannelBindings& bindings, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex)
{
    DrawMeshWithMatrix(bindings, mesh, matrix, subMeshIndex, 1);
}

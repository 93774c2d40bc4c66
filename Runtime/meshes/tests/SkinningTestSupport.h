#pragma once
// Skinning fixtures: a device whose vertex buffers live in memory (so the
// CPU skinning batch can map them without a GPU), and a two-bone bar built
// in code with its bones as game objects.
#include <cstring>
#include <vector>

#include "Runtime/foundation/math/MathUtils.h"
#include "Runtime/foundation/math/Quaternion.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/meshes/tests/MeshesTestSupport.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/tests/RecordingGfxDevice.h"

// Keeps the vertex streams it is given; stream 0 maps onto the copy.
class MemoryVBO : public VBO
{
public:
    void UpdateVertexData(const VertexBufferData& data) override
    {
        bytes.assign(data.buffer, data.buffer + data.bufferSize);
        streams[0] = data.streams[0];
        vertexCount = data.vertexCount;
    }
    void UpdateIndexData(const IndexBufferData&) override {}
    void DrawImpl(const ChannelBindings&, size_t, int, int, int, int) override { ++draws; }
    void DrawCustomIndexedImpl(const ChannelBindings&, const uint16_t*, int, int, int, int, int) override {}
    bool MapVertexStream(VertexStreamData& out, int stream) override
    {
        if (stream != 0 || bytes.empty())
            return false;
        out.buffer = bytes.data() + streams[0].offset;
        out.channelMask = streams[0].channelMask;
        out.stride = streams[0].stride;
        ++maps;
        return true;
    }
    void UnmapVertexStream(int) override { ++unmaps; }
    bool IsVertexBufferLost() const override { return false; }
    int GetRuntimeMemorySize() const override { return int(bytes.size()); }

    // Position of vertex i in stream 0.
    Vector3f Position(int i) const
    {
        Vector3f p;
        std::memcpy(&p, bytes.data() + streams[0].offset + size_t(i) * streams[0].stride, sizeof(p));
        return p;
    }

    std::vector<uint8_t> bytes;
    StreamInfo streams[1];
    int vertexCount = 0;
    int draws = 0, maps = 0, unmaps = 0;
};

class SkinningTestDevice : public RecordingGfxDevice
{
public:
    VBO* CreateVBOImpl() override { return MakeLabelled<MemoryVBO, kMemGfxDevice>().release(); }
    void DeleteVBOImpl(VBO* vbo) override { LabelledPtr<VBO, kMemGfxDevice> owned(vbo); }
};

// Installs the device for a scope.
class ScopedSkinningDevice
{
public:
    ScopedSkinningDevice() : m_Previous(CurrentGfxDevice()) { SetGfxDevice(&device); }
    ~ScopedSkinningDevice() { SetGfxDevice(m_Previous); }
    SkinningTestDevice device;

private:
    GfxDevice* m_Previous;
};

// A bar along x with vertices at x = 0, 1, 2 (normal +y, tangent +x), bone 0
// at the origin and bone 1 at x = 1; bind poses put each bone at its rest
// place. Influences by vertex are given by the caller.
struct SkinnedBar
{
    Kavra::GameObject* go = nullptr;
    Kavra::GameObject* bones[2] = {nullptr, nullptr};
    SkinnedMeshRenderer* renderer = nullptr;
    Mesh* mesh = nullptr;

    SkinnedBar(TestObjects& objects, const BoneInfluence influences[3], Vector3f offset = Vector3f::zero)
    {
        mesh = objects.NewMesh();
        const Vector3f v[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0)};
        const Vector3f n[3] = {Vector3f(0, 1, 0), Vector3f(0, 1, 0), Vector3f(0, 1, 0)};
        const Vector4f t[3] = {Vector4f(1, 0, 0, 1), Vector4f(1, 0, 0, 1), Vector4f(1, 0, 0, -1)};
        mesh->SetVertices(v, 3);
        mesh->SetNormals(n, 3);
        mesh->SetTangents(t, 3);
        mesh->SetSubMeshCount(1);
        const UInt32 tri[3] = {0, 1, 2};
        mesh->SetIndices(tri, 3, 0, kPrimitiveTopologyTriangles, 0);
        Matrix4x4f poses[2];
        poses[0] = Matrix4x4f::identity;
        poses[1].SetTranslate(Vector3f(-1, 0, 0));
        mesh->SetBindPoses(poses, 2);
        mesh->SetBoneWeights(influences, 3);

        go = objects.Keep(CreateGameObjectWithHideFlags("bar", true, 0, "Transform", "SkinnedMeshRenderer", nullptr));
        go->GetTransform().SetPosition(offset);
        renderer = go->QueryComponent<SkinnedMeshRenderer>();
        DynamicArray<PPtr<Transform>> bonesList;
        for (int i = 0; i < 2; ++i)
        {
            bones[i] = objects.Keep(CreateGameObjectWithHideFlags("bone", true, 0, "Transform", nullptr));
            bonesList.push_back(PPtr<Transform>(&bones[i]->GetTransform()));
        }
        bones[0]->GetTransform().SetPosition(offset);
        bones[1]->GetTransform().SetPosition(offset + Vector3f(1, 0, 0));
        renderer->SetBones(bonesList);
        renderer->SetMesh(mesh);
    }

    // Bone 1 turned 90 degrees about z.
    void Bend() { bones[1]->GetTransform().SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), kPI * 0.5f)); }
};

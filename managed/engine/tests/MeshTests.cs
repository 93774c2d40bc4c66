using System;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

// Meshes made by scripts, mesh filters and renderers in a small scene.
[TestFixture]
public class MeshTests : SceneFixture
{
    Mesh Quad(string name)
    {
        Mesh m = new Mesh();
        made.Add(m);
        m.name = name;
        m.vertices = new[] { V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0) };
        m.uv = new[] { new Vector2(0, 0), new Vector2(1, 0), new Vector2(1, 1), new Vector2(0, 1) };
        m.triangles = new[] { 0, 1, 2, 0, 2, 3 };
        return m;
    }

    [Test]
    public void ChannelsAndIndicesRoundTrip()
    {
        Mesh m = Quad("quad");
        Assert.AreEqual(4, m.vertexCount);
        Assert.AreEqual(V(1, 1, 0), m.vertices[2]);
        Assert.AreEqual(new Vector2(0, 1), m.uv[3]);
        CollectionAssert.AreEqual(new[] { 0, 1, 2, 0, 2, 3 }, m.triangles);
        TestLog.Begin();
        Assert.AreEqual(0, m.normals.Length);
        Assert.IsEmpty(TestLog.Messages());
        m.RecalculateNormals();
        Assert.AreEqual(4, m.normals.Length);
        m.RecalculateBounds();
        Assert.AreEqual(new Vector3(0.5f, 0.5f, 0), m.bounds.center);
        m.Optimize();
        Assert.AreEqual(4, m.vertexCount);
    }

    [Test]
    public void SubmeshesAndTopology()
    {
        Mesh m = Quad("parts");
        m.subMeshCount = 3;
        m.SetIndices(new[] { 0, 1, 1, 2 }, MeshTopology.Lines, 2);
        Assert.AreEqual(MeshTopology.Lines, m.GetTopology(2));
        CollectionAssert.AreEqual(new[] { 0, 1, 1, 2 }, m.GetIndices(2));
        TestLog.Begin();
        Assert.AreEqual(MeshTopology.Triangles, m.GetTopology(-1));
        m.subMeshCount = -1;
        CollectionAssert.AreEqual(new[] { "Failed getting topology. Submesh index is out of bounds.",
                                          "subMeshCount can't be set to negative value" }, TestLog.Messages());
        Assert.AreEqual(3, m.subMeshCount);
        m.triangles = new[] { 0, 1, 2 };
        Assert.AreEqual(1, m.subMeshCount);
        ArgumentException e = Assert.Throws<ArgumentException>(() => m.GetBlendShapeName(m.blendShapeCount));
        Assert.AreEqual("Blend shape data index out of range.", e.Message);
        Assert.AreEqual(-1, m.GetBlendShapeIndex("none"));
    }

    [Test]
    public void StripsBecomeTriangleLists()
    {
        Mesh m = Quad("strip");
        m.subMeshCount = 2;
        m.SetTriangleStrip(new[] { 0, 1, 2, 3 }, 1);
        CollectionAssert.AreEqual(new[] { 0, 1, 2, 2, 1, 3 }, m.GetTriangles(1));
        int[] strip = m.GetTriangleStrip(0);
        m.SetTriangleStrip(strip, 1);
        // The same triangles with the same winding, perhaps in another order.
        CollectionAssert.AreEquivalent(Canonical(m.GetTriangles(0)), Canonical(m.GetTriangles(1)));
        m.SetTriangleStrip(new[] { 0, 1 }, 1);
        Assert.AreEqual(0, m.GetTriangles(1).Length);
    }

    static string[] Canonical(int[] t)
    {
        string[] o = new string[t.Length / 3];
        for (int i = 0; i < o.Length; ++i)
        {
            int a = t[i * 3], b = t[i * 3 + 1], c = t[i * 3 + 2];
            while (a > b || a > c) { int x = a; a = b; b = c; c = x; }
            o[i] = a + "," + b + "," + c;
        }
        return o;
    }

    [Test]
    public void CombineMeshesMergesOrSplitsAndRefusesUnreadableTargets()
    {
        Mesh quad = Quad("piece");
        CombineInstance a = new CombineInstance(), b = new CombineInstance();
        a.mesh = quad;
        a.transform = Matrix4x4.identity;
        b.mesh = quad;
        b.transform = Matrix4x4.TRS(V(5, 0, 0), Quaternion.identity, V(2, 2, 2));
        Mesh target = new Mesh();
        made.Add(target);
        target.CombineMeshes(new[] { a, b });
        Assert.AreEqual(8, target.vertexCount);
        Assert.AreEqual(1, target.subMeshCount);
        Assert.AreEqual(V(7, 2, 0), target.vertices[6]);
        CollectionAssert.AreEqual(new[] { 0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7 }, target.triangles);
        target.CombineMeshes(new[] { a, b }, false);
        Assert.AreEqual(2, target.subMeshCount);
        CollectionAssert.AreEqual(new[] { 4, 5, 6, 4, 6, 7 }, target.GetTriangles(1));

        Mesh sealedTarget = Quad("sealed target");
        sealedTarget.UploadMeshData(true);
        TestLog.Begin();
        sealedTarget.CombineMeshes(new[] { a });
        CollectionAssert.AreEqual(new[] { "Cannot combine into mesh that does not allow access: sealed target" },
                                  TestLog.Messages());
        Assert.AreEqual(4, sealedTarget.vertexCount);
        Assert.Throws<NullReferenceException>(() => target.CombineMeshes(null));
    }

    [Test]
    public void SkinnedRendererBonesWeightsAndBaking()
    {
        Mesh m = Quad("skinned");
        BoneWeight w = new BoneWeight();
        w.weight0 = 1;
        w.boneIndex0 = 0;
        m.boneWeights = new[] { w, w, w, w };
        m.bindposes = new[] { Matrix4x4.identity };
        GameObject go = MakeObject("skin");
        SkinnedMeshRenderer r = go.AddComponent<SkinnedMeshRenderer>();
        GameObject bone = MakeObject("bone");
        bone.transform.position = V(0, 3, 0);
        r.sharedMesh = m;
        r.bones = new[] { bone.transform };
        Assert.AreEqual(m, r.sharedMesh);
        Assert.AreEqual(bone.transform, r.bones[0]);
        r.quality = SkinQuality.Bone2;
        Assert.AreEqual(SkinQuality.Bone2, r.quality);
        Assert.IsNull(r.rootBone);
        r.rootBone = bone.transform;
        Assert.AreEqual(bone.transform, r.rootBone);
        r.localBounds = new Bounds(V(1, 2, 3), V(2, 2, 2));
        Assert.AreEqual(V(1, 2, 3), r.localBounds.center);

        Mesh baked = new Mesh();
        made.Add(baked);
        r.BakeMesh(baked);
        Assert.AreEqual(4, baked.vertexCount);
        Assert.AreEqual(V(1, 4, 0), baked.vertices[2]);
        Assert.AreEqual(bone.transform, r.rootBone);

        Assert.AreEqual(0f, r.GetBlendShapeWeight(0));
        TestLog.Begin();
        r.SetBlendShapeWeight(0, 1f);
        CollectionAssert.AreEqual(new[] { "Array index (0) is out of bounds (size=0)" }, TestLog.Messages());
    }

    [Test]
    public void LinesRefuseBadCountsAndIndicesAndTrailsKeepTheirSettings()
    {
        LineRenderer line = MakeObject("line").AddComponent<LineRenderer>();
        TestLog.Begin();
        line.SetVertexCount(-3);
        line.SetVertexCount(2);
        line.SetPosition(2, V(1, 1, 1));
        line.SetPosition(1, V(4, 0, 0));
        CollectionAssert.AreEqual(new[] { "LineRenderer.SetVertexCount: Vertex count can't be set to negative value!",
                                          "LineRenderer.SetPosition index out of bounds!" }, TestLog.Messages());
        line.SetWidth(0.5f, 0.25f);
        line.SetColors(Color.red, Color.blue);
        line.useWorldSpace = false;
        Assert.IsFalse(line.useWorldSpace);

        TrailRenderer trail = MakeObject("trail").AddComponent<TrailRenderer>();
        trail.time = 2;
        trail.startWidth = 0.5f;
        trail.endWidth = 0.1f;
        trail.autodestruct = true;
        Assert.AreEqual(2f, trail.time);
        Assert.AreEqual(0.5f, trail.startWidth);
        Assert.AreEqual(0.1f, trail.endWidth);
        Assert.IsTrue(trail.autodestruct);
    }

    [Test]
    public void UnreadableMeshesRefuseTheirData()
    {
        Mesh m = Quad("sealed");
        BoneWeight w = new BoneWeight();
        w.weight0 = 1;
        m.boneWeights = new[] { w, w, w, w };
        m.bindposes = new[] { Matrix4x4.identity };
        m.UploadMeshData(true);
        Assert.IsFalse(m.isReadable);
        TestLog.Begin();
        Assert.AreEqual(0, m.vertices.Length);
        Assert.AreEqual(0, m.uv.Length);
        Assert.AreEqual(0, m.triangles.Length);
        Assert.AreEqual(0, m.GetIndices(0).Length);
        m.colors32 = new Color32[4];
        m.RecalculateNormals();
        CollectionAssert.AreEqual(new[] {
            "Not allowed to access vertices on mesh 'sealed'", "Not allowed to access uv on mesh 'sealed'",
            "Not allowed to access triangles on mesh 'sealed'", "Not allowed to call GetIndices() on mesh 'sealed'",
            "Not allowed to access colors on mesh 'sealed'", "Not allowed to call RecalculateNormals() on mesh 'sealed'" },
            TestLog.Messages());
        Assert.AreEqual(4, m.boneWeights.Length);
        Assert.AreEqual(1, m.bindposes.Length);
        Assert.AreEqual(4, m.vertexCount);
    }

    [Test]
    public void BoneWeightsCompareLooselyWithEqualsSign()
    {
        BoneWeight a = new BoneWeight(), b = new BoneWeight();
        a.weight0 = 0.5f;
        b.weight0 = 0.5f + 1e-7f;
        a.boneIndex1 = b.boneIndex1 = 3;
        Assert.IsTrue(a == b);
        Assert.IsFalse(a.Equals(b));
        b.boneIndex1 = 4;
        Assert.IsTrue(a != b);
    }

    [Test]
    public void FiltersHandOutTheirOwnCopy()
    {
        Mesh shared = Quad("shared");
        MeshFilter filter = MakeObject("filter").AddComponent<MeshFilter>();
        filter.sharedMesh = shared;
        Assert.AreEqual(shared, filter.sharedMesh);
        Mesh own = filter.mesh;
        made.Add(own);
        Assert.AreNotEqual(shared, own);
        Assert.AreEqual(own, filter.sharedMesh);
        Assert.AreEqual(4, own.vertexCount);
        filter.mesh = null;
        Assert.IsNull(filter.sharedMesh);
        CombineInstance ci = new CombineInstance();
        Assert.IsNull(ci.mesh);
        ci.mesh = shared;
        Assert.AreEqual(shared, ci.mesh);
    }

    [TestCase(40000, -25536)]
    [TestCase(70000, 4464)]
    [TestCase(-5, -5)]
    public void SortingOrderIsSixteenBits(int asked, int stored)
    {
        MeshRenderer r = MakeObject("sorted").AddComponent<MeshRenderer>();
        r.sortingOrder = asked;
        Assert.AreEqual(stored, r.sortingOrder);
    }

    [Test]
    public void MaterialSlots()
    {
        MeshRenderer r = MakeObject("slots").AddComponent<MeshRenderer>();
        r.sharedMaterials = new Material[0];
        Assert.IsNull(r.sharedMaterial);
        Assert.AreEqual(0, r.sharedMaterials.Length);
        Material m = new Material(Shader.Find("Hidden/Internal-GUITexture"));
        made.Add(m);
        r.sharedMaterial = m;
        Assert.AreEqual(1, r.sharedMaterials.Length);
        Assert.AreEqual(m, r.sharedMaterial);
        r.sharedMaterials = new[] { m, null, m };
        Assert.AreEqual(3, r.sharedMaterials.Length);
        Assert.IsNull(r.sharedMaterials[1]);
        r.sharedMaterials = new[] { m, m };
        Assert.AreEqual(2, r.sharedMaterials.Length);
        NullReferenceException e = Assert.Throws<NullReferenceException>(() => r.sharedMaterials = null);
        Assert.AreEqual("material array is null", e.Message);
        Material own = r.material;
        made.Add(own);
        Assert.AreNotEqual(m, own);
        Assert.AreEqual(own, r.sharedMaterial);
    }

    [Test]
    public void RendererSettingsAndBlocks()
    {
        MeshRenderer r = MakeObject("settings").AddComponent<MeshRenderer>();
        r.castShadows = false;
        r.receiveShadows = true;
        r.useLightProbes = true;
        r.lightmapTilingOffset = new Vector4(1, 2, 3, 4);
        Assert.IsFalse(r.castShadows);
        Assert.IsTrue(r.receiveShadows);
        Assert.IsTrue(r.useLightProbes);
        Assert.AreEqual(new Vector4(1, 2, 3, 4), r.lightmapTilingOffset);
        r.enabled = false;
        Assert.IsFalse(r.enabled);
        GameObject anchor = MakeObject("anchor");
        r.lightProbeAnchor = anchor.transform;
        Assert.AreEqual(anchor.transform, r.lightProbeAnchor);

        MaterialPropertyBlock block = new MaterialPropertyBlock();
        block.SetFloat("_Amount", 3);
        r.SetPropertyBlock(block);
        block.Clear();
        MaterialPropertyBlock back = new MaterialPropertyBlock();
        r.GetPropertyBlock(back);
        Assert.AreEqual(3f, back.GetFloat("_Amount"));
        r.SetPropertyBlock(null);
        r.GetPropertyBlock(back);
        Assert.AreEqual(0f, back.GetFloat("_Amount"));
        NullReferenceException e = Assert.Throws<NullReferenceException>(() => r.GetPropertyBlock(null));
        Assert.AreEqual("dest property block is null", e.Message);
    }

    [Test]
    public void SkyboxesAndLensFlares()
    {
        GameObject go = MakeObject("sky");
        Skybox sky = go.AddComponent<Skybox>();
        Assert.IsNull(sky.material);
        Material m = new Material(Shader.Find("Hidden/Internal-GUITexture"));
        made.Add(m);
        sky.material = m;
        Assert.AreEqual(m, sky.material);
        LensFlare flare = go.AddComponent<LensFlare>();
        flare.brightness = 2.5f;
        flare.fadeSpeed = 7;
        flare.color = new Color(1, 0.5f, 0.25f, 1);
        Assert.AreEqual(2.5f, flare.brightness);
        Assert.AreEqual(7f, flare.fadeSpeed);
        Assert.AreEqual(0.25f, flare.color.b);
        Assert.IsNull(flare.flare);
    }

    [Test]
    public void ProjectorsKeepTheirFrustumAndMaterial()
    {
        Projector p = MakeObject("projector").AddComponent<Projector>();
        Assert.AreEqual(0.1f, p.nearClipPlane);
        Assert.AreEqual(100f, p.farClipPlane);
        Assert.AreEqual(60f, p.fieldOfView);
        Assert.IsFalse(p.orthographic);
        Assert.AreEqual(0, p.ignoreLayers);
        Assert.IsNull(p.material);
        p.nearClipPlane = 2;
        p.farClipPlane = 20;
        p.fieldOfView = 35;
        p.aspectRatio = 1.5f;
        p.orthographic = true;
        p.orthographicSize = 4;
        p.ignoreLayers = 1 << 5;
        Material m = new Material(Shader.Find("Hidden/Internal-GUITexture"));
        made.Add(m);
        p.material = m;
        Assert.AreEqual(2f, p.nearClipPlane);
        Assert.AreEqual(20f, p.farClipPlane);
        Assert.AreEqual(35f, p.fieldOfView);
        Assert.AreEqual(1.5f, p.aspectRatio);
        Assert.IsTrue(p.orthographic);
        Assert.AreEqual(4f, p.orthographicSize);
        Assert.AreEqual(32, p.ignoreLayers);
        Assert.AreEqual(m, p.material);
    }

    [Test]
    public void ImmediateDrawsNeedAPass()
    {
        MeshRenderer r = MakeObject("now").AddComponent<MeshRenderer>();
        Mesh m = Quad("now");
        TestLog.Begin();
        r.Render(0);
        Graphics.DrawMeshNow(m, Vector3.zero, Quaternion.identity);
        CollectionAssert.AreEqual(new[] { "Render requires material.SetPass before!",
                                          "DrawMesh requires material.SetPass before!" }, TestLog.Messages());
        Material mat = new Material(Shader.Find("Hidden/Internal-GUITexture"));
        made.Add(mat);
        Assert.IsTrue(mat.SetPass(0));
        Graphics.DrawMeshNow(m, Matrix4x4.identity);
        Assert.AreEqual(2, TestLog.Messages().Length);
        // A pass out of range keeps the last pass for the immediate draws.
        TestLog.Begin();
        Assert.IsFalse(mat.SetPass(mat.passCount));
        Graphics.DrawMeshNow(m, Matrix4x4.identity);
        Assert.AreEqual(1, TestLog.Messages().Length);
        Assert.Throws<NullReferenceException>(() => Graphics.DrawMeshNow(null, Matrix4x4.identity));
        Graphics.DrawMesh(m, Vector3.zero, Quaternion.identity, mat, 0);
        TestHost.RunFrames(1);
    }
}

using System;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

// Every value record that crosses an internal call has the same size and
// field offsets on both sides.
[TestFixture]
public class RecordLayoutTests
{
    [TestCase(typeof(Vector2), "Vector2")]
    [TestCase(typeof(Vector3), "Vector3")]
    [TestCase(typeof(Vector4), "Vector4")]
    [TestCase(typeof(Quaternion), "Quaternion")]
    [TestCase(typeof(Color), "Color")]
    [TestCase(typeof(Color32), "Color32")]
    [TestCase(typeof(Rect), "Rect")]
    [TestCase(typeof(Matrix4x4), "Matrix4x4")]
    [TestCase(typeof(Bounds), "Bounds")]
    [TestCase(typeof(Ray), "Ray")]
    [TestCase(typeof(Plane), "Plane")]
    [TestCase(typeof(Touch), "Touch")]
    [TestCase(typeof(CharacterInfo), "CharacterInfo")]
    [TestCase(typeof(UIVertex), "UIVertex")]
    [TestCase(typeof(TextureDrawRequest), "TextureDrawRequest")]
    [TestCase(typeof(RenderBuffer), "RenderBuffer")]
    public void ManagedRecordMatchesNative(Type managed, string record)
    {
        int[] native = TestLayout.Native(record);
        Assert.IsNotNull(native, record);
        CollectionAssert.AreEqual(native, TestLayout.Managed(managed), "size, then each field's offset");
    }

    [Test]
    public void SizesOfThisRuntime()
    {
        Assert.AreEqual(40, TestLayout.Managed(typeof(Touch))[0]);
        Assert.AreEqual(52, TestLayout.Managed(typeof(CharacterInfo))[0]);
        Assert.AreEqual(60, TestLayout.Managed(typeof(UIVertex))[0]);
        // Two object references: 60 bytes on a 32-bit device, 72 here.
        Assert.AreEqual(IntPtr.Size == 8 ? 72 : 60, TestLayout.Managed(typeof(TextureDrawRequest))[0]);
    }

    [Test]
    public void TheDefaultUIVertexIsOpaqueWhiteFacingTheViewer()
    {
        UIVertex v = UIVertex.defaultVertex;
        Assert.AreEqual(new Color32(255, 255, 255, 255), v.color);
        Assert.AreEqual(new Vector3(0, 0, -1), v.normal);
        Assert.AreEqual(new Vector4(1, 0, 0, -1), v.tangent);
        Assert.AreEqual(Vector3.zero, v.position);
        Assert.AreEqual(Vector2.zero, v.uv0);
        Assert.AreEqual(Vector2.zero, v.uv1);
    }
}

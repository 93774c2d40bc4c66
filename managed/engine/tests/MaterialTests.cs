using System;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

// Materials made from shader text, their values, passes and keywords.
[TestFixture]
public class MaterialTests : SceneFixture
{
    const string kShader = "Shader \"Test/Tinted\" {\n" +
        "  Properties { _Color (\"Tint\", Color) = (1,1,1,1) _Amount (\"Amount\", Float) = 0 _MainTex (\"Texture\", 2D) = \"white\" { } }\n" +
        "  SubShader { Tags { \"Queue\" = \"Transparent\" }\n" +
        "    BindChannels { Bind \"vertex\", vertex Bind \"color\", color }\n" +
        "    Pass { SetTexture [_MainTex] { constantColor [_Color] combine constant * primary } }\n" +
        "    Pass { SetTexture [_MainTex] { combine primary } } } }";

    Material Make()
    {
        Material m = new Material(kShader);
        made.Add(m);
        return m;
    }

    [TearDown]
    public void BackToGamma() { TestHost.ForceLinearColorSpace(false); }

    [Test]
    public void MaterialsFromShaderText()
    {
        Material m = Make();
        Assert.IsNotNull(m.shader);
        Assert.AreEqual(2, m.passCount);
        Assert.IsTrue(m.HasProperty("_Amount"));
        Assert.IsFalse(m.HasProperty("_Missing"));
        Assert.AreEqual("Transparent", m.GetTag("Queue", false));
        Assert.AreEqual("none", m.GetTag("Nothing", false, "none"));
        Material copy = new Material(m);
        made.Add(copy);
        Assert.AreEqual(m.shader, copy.shader);
        Material byShader = new Material(m.shader);
        made.Add(byShader);
        Assert.AreEqual(2, byShader.passCount);
        Assert.Throws<NullReferenceException>(() => new Material((Material)null));
    }

    [TestCase(7f, 7)]
    [TestCase(-2.75f, -2)]
    [TestCase(2.75f, 2)]
    public void FloatsAndInts(float value, int asInt)
    {
        Material m = Make();
        m.SetFloat("_Amount", value);
        Assert.AreEqual(asInt, m.GetInt("_Amount"));
        m.SetInt("_Amount", asInt);
        Assert.AreEqual((float)asInt, m.GetFloat("_Amount"));
    }

    [Test]
    public void ColoursRoundTripInBothSpaces()
    {
        Material m = Make();
        Color c = new Color(0.5f, 0.25f, 1f, 0.5f);
        m.color = c;
        Assert.AreEqual(c.g, m.color.g, 1e-5f);
        TestHost.ForceLinearColorSpace(true);
        m.SetColor("_Color", c);
        Assert.AreEqual(c.r, m.GetColor("_Color").r, 1e-4f);
        Assert.AreEqual(0.5f, m.GetColor("_Color").a, 1e-6f);
    }

    [TestCase(1.7f, 10f)]
    [TestCase(-0.2f, 2f)]
    [TestCase(0.5f, 6f)]
    public void LerpKeepsTInZeroToOne(float t, float expected)
    {
        Material a = Make(), b = Make(), m = Make();
        a.SetFloat("_Amount", 2);
        b.SetFloat("_Amount", 10);
        m.Lerp(a, b, t);
        Assert.AreEqual(expected, m.GetFloat("_Amount"), 1e-5f);
    }

    [TestCase(2)]
    [TestCase(-1)]
    public void SetPassRefusesPassesOutsideTheShader(int pass)
    {
        Material m = Make();
        Assert.IsTrue(m.SetPass(1));
        TestLog.Begin();
        Assert.IsFalse(m.SetPass(pass));
        string[] lines = TestLog.Messages();
        Assert.AreEqual(1, lines.Length);
        if (pass == 2)
            Assert.AreEqual("Trying to access pass 2, but material 'Test/Tinted' subshader (0) has only 2 valid passes.", lines[0]);
    }

    [Test]
    public void TexturesKeywordsAndQueues()
    {
        Material m = Make();
        Texture2D t = new Texture2D(2, 2);
        made.Add(t);
        m.mainTexture = t;
        Assert.AreEqual(t, m.mainTexture);
        m.mainTextureScale = new Vector2(2, 3);
        m.mainTextureOffset = new Vector2(0.5f, 0.25f);
        Assert.AreEqual(new Vector2(2, 3), m.mainTextureScale);
        Assert.AreEqual(new Vector2(0.5f, 0.25f), m.mainTextureOffset);
        m.shaderKeywords = new[] { "ONE", "TWO" };
        CollectionAssert.AreEqual(new[] { "ONE", "TWO" }, m.shaderKeywords);
        m.shaderKeywords = new string[0];
        Assert.IsEmpty(m.shaderKeywords);
        Assert.AreEqual(3000, m.renderQueue);
        m.renderQueue = 1000;
        Assert.AreEqual(1000, m.renderQueue);
        m.renderQueue = -1;
        Assert.AreEqual(3000, m.renderQueue);
        Assert.AreEqual(3000, m.shader.renderQueue);
    }

    [Test]
    public void BadArgumentsAreReported()
    {
        Material m = Make();
        TestLog.Begin();
        m.CopyPropertiesFromMaterial(null);
        Shader.SetGlobalTextureMatrixName("", "_M");
        Shader.SetGlobalTextureMatrixName("_T", null);
        CollectionAssert.AreEqual(new[] { "Trying to copy properties from null material.",
                                          "SetGlobalTextureMatrixName: Invalid empty propertyName",
                                          "SetGlobalTextureMatrixName: Invalid empty matrixName" }, TestLog.Messages());
        Assert.IsNull(Shader.Find("No/Such/Shader"));
        Assert.AreEqual(-1, Shader.PropertyToID(null));
        Assert.AreEqual(Shader.PropertyToID("_X"), Shader.PropertyToID("_X"));
        Shader.EnableKeyword("KAVRA_TEST_ON");
        Shader.DisableKeyword("KAVRA_TEST_ON");
        Shader.SetGlobalColor("_GlobalTint", Color.red);
        Shader.SetGlobalFloat("_GlobalAmount", 1);
        Shader.SetGlobalTexture("_GlobalTex", null);
    }
}

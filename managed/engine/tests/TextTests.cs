using System;
using System.Collections.Generic;
using KavraEngine;
using KavraTest;
using NUnit.Framework;
using Object = KavraEngine.Object;

[TestFixture]
public class TextMeshTests : SceneFixture
{
    TextMesh MakeTextMesh()
    {
        GameObject go = MakeObject("text");
        return go.AddComponent<TextMesh>();
    }

    [Test]
    public void DefaultsAndTheBuiltinFont()
    {
        TextMesh text = MakeTextMesh();
        Assert.AreEqual("", text.text);
        Assert.IsNotNull(text.font, "the built-in font stands in");
        Assert.AreEqual(TestObjects.BuiltinFont(), text.font);
        Assert.AreEqual(1f, text.characterSize);
        Assert.AreEqual(4f, text.tabSize);
        Assert.IsTrue(text.richText);
        Assert.AreEqual(Color.white, text.color);
    }

    [Test]
    public void SettersConvertTheirValues()
    {
        TextMesh text = MakeTextMesh();
        text.text = "Score: 12";
        Assert.AreEqual("Score: 12", text.text);
        text.alignment = (TextAlignment)65538;
        Assert.AreEqual(TextAlignment.Right, text.alignment, "cut to 16 bits");
        text.anchor = (TextAnchor)(65536 + 4);
        Assert.AreEqual(TextAnchor.MiddleCenter, text.anchor);
        text.color = new Color(0.5f, 1.2f, -1f, 1f);
        Color c = text.color;
        Assert.AreEqual(128f / 255f, c.r, 1e-6f);
        Assert.AreEqual(1f, c.g);
        Assert.AreEqual(0f, c.b);
        Assert.AreEqual(1f, c.a);
        text.fontSize = 20;
        text.fontStyle = FontStyle.Bold;
        text.offsetZ = 2;
        text.lineSpacing = 1.5f;
        text.richText = false;
        Assert.AreEqual(20, text.fontSize);
        Assert.AreEqual(FontStyle.Bold, text.fontStyle);
        Assert.AreEqual(2f, text.offsetZ);
        Assert.AreEqual(1.5f, text.lineSpacing);
        Assert.IsFalse(text.richText);
        text.font = null;
        Assert.AreEqual(TestObjects.BuiltinFont(), text.font);
    }

    [Test]
    public void DestroyedComponentsRaise()
    {
        TextMesh text = MakeTextMesh();
        Object.DestroyImmediate(text);
        Assert.Throws<NullReferenceException>(() => { var t = text.text; });
        Assert.Throws<NullReferenceException>(() => text.fontSize = 3);
    }
}

[TestFixture]
public class TextGeneratorTests
{
    static TextGenerationSettings Settings()
    {
        TextGenerationSettings s = new TextGenerationSettings();
        s.font = TestObjects.BuiltinFont();
        s.color = Color.white;
        s.lineSpacing = 1;
        s.richText = true;
        s.textAnchor = TextAnchor.UpperLeft;
        s.generationExtents = new Vector2(300, 100);
        s.pivot = new Vector2(0, 1);
        return s;
    }

    [Test]
    public void PopulateFillsVerticesCharactersAndLines()
    {
        using (TextGenerator generator = new TextGenerator())
        {
            Assert.IsTrue(generator.Populate("ab\ncd", Settings()));
            Assert.AreEqual(6, generator.characterCount, "one more than the text");
            Assert.AreEqual(2, generator.lineCount);
            Assert.Greater(generator.vertexCount, 0);
            Assert.AreEqual(generator.vertexCount, generator.Vertices.Count);
            Assert.AreEqual(3, generator.Lines[1].startCharIdx);
            Assert.Greater(generator.Characters[0].cursorPos.y, generator.Characters[3].cursorPos.y, "y up");
            Assert.AreEqual(new Rect(0, 0, 300, 100), generator.rectExtents);

            // A list with room keeps its array and only takes the count.
            List<UICharInfo> list = new List<UICharInfo>(64);
            list.Add(new UICharInfo());
            generator.GetCharacters(list);
            Assert.AreEqual(6, list.Count);
            Assert.AreEqual(64, list.Capacity);
            List<UIVertex> vertices = new List<UIVertex>();
            generator.GetVertices(vertices);
            Assert.AreEqual(generator.vertexCount, vertices.Count);
            var e = Assert.Throws<ArgumentException>(() => generator.GetLines(null));
            StringAssert.Contains("The results list cannot be null", e.Message);
        }
    }

    [Test]
    public void ANullFontIsNotValidButKeepsTheOldArrays()
    {
        using (TextGenerator generator = new TextGenerator())
        {
            Assert.IsTrue(generator.Populate("abc", Settings()));
            TextGenerationSettings s = Settings();
            s.font = null;
            Assert.IsFalse(generator.Populate("abc", s));
            Assert.AreEqual(0, generator.characterCount);
            Assert.AreEqual(0, generator.GetCharactersArray().Length);
            List<UICharInfo> list = new List<UICharInfo>();
            generator.GetCharacters(list);
            Assert.AreEqual(4, list.Count);
        }
    }

    [Test]
    public void EqualInputIsLaidOutOnce()
    {
        using (TextGenerator generator = new TextGenerator())
        {
            TextGenerationSettings s = Settings();
            s.color = new Color(0.5f, 0.5f, 0.5f, 1);
            Assert.IsTrue(generator.Populate("abc", s));
            // The cached list is left as a marker: a new layout refills it.
            List<UIVertex> vertices = (List<UIVertex>)generator.Vertices;
            Assert.AreEqual(generator.vertexCount, vertices.Count);
            vertices.Clear();

            TextGenerationSettings same = s;
            same.generateOutOfBounds = !s.generateOutOfBounds;
            same.color = new Color(0.501f, 0.5f, 0.5f, 1); // the same 8-bit channels
            same.lineSpacing = s.lineSpacing + 1e-7f;
            same.pivot = new Vector2(s.pivot.x, s.pivot.y + 1e-7f);
            Assert.IsTrue(s.Equals(same));
            Assert.IsTrue(generator.Populate("abc", same));
            Assert.AreEqual(0, generator.Vertices.Count, "no new layout");

            TextGenerationSettings[] different = new TextGenerationSettings[5];
            for (int i = 0; i < different.Length; i++)
                different[i] = s;
            different[0].color = new Color(0.9f, 1, 1, 1);
            different[1].fontSize = 3;
            different[2].textAnchor = TextAnchor.MiddleCenter;
            different[3].font = null;
            different[4].generationExtents = new Vector2(301, 100);
            foreach (TextGenerationSettings d in different)
                Assert.IsFalse(s.Equals(d));
            Assert.IsTrue(s.Equals(same));

            Assert.IsTrue(generator.Populate("abd", s));
            Assert.AreEqual(generator.vertexCount, generator.Vertices.Count, "new text lays out again");
            vertices.Clear();
            generator.Invalidate();
            generator.Populate("abd", s);
            Assert.AreEqual(generator.vertexCount, generator.Vertices.Count, "invalidated");
        }
    }

    [Test]
    public void BitmapFontsDropSizeStyleAndBestFitWithAWarningPerLayout()
    {
        Font bitmap = new Font("bitmap");
        TextGenerationSettings s = Settings();
        s.font = bitmap;
        s.fontSize = 14;
        s.resizeTextForBestFit = true;
        using (TextGenerator generator = new TextGenerator())
        {
            TestLog.Begin();
            generator.Populate("abc", s);
            generator.Populate("abc", s);
            string[] messages = TestLog.Messages();
            TestLog.End();
            Assert.AreEqual(2, messages.Length, "one layout, two warnings: " + string.Join("|", messages));
            StringAssert.Contains("dynamic", messages[0]);
            StringAssert.Contains("Best fit", messages[1]);
            TestLog.Begin();
            generator.PopulateAlways("abc", s);
            Assert.AreEqual(2, TestLog.Messages().Length, "again for each layout");
            s.font = TestObjects.BuiltinFont();
            generator.Populate("abc", s);
            Assert.AreEqual(2, TestLog.Messages().Length, "a dynamic font takes them");
            TestLog.End();
        }
        Object.DestroyImmediate(bitmap);
    }

    [Test]
    public void VisibleCharactersAndPreferredSizes()
    {
        using (TextGenerator generator = new TextGenerator(4))
        {
            TextGenerationSettings s = Settings();
            Assert.AreEqual(0, generator.CharacterCountVisible, "before any layout");
            generator.Populate("", s);
            Assert.AreEqual(0, generator.CharacterCountVisible);
            generator.Populate("hello world", s);
            Assert.LessOrEqual(generator.CharacterCountVisible, 11);
            Assert.Greater(generator.CharacterCountVisible, 0);

            float one = generator.GetPreferredWidth("ab", s);
            float two = generator.GetPreferredWidth("abab", s);
            Assert.Greater(one, 0);
            Assert.Greater(two, one);
            float line = generator.GetPreferredHeight("ab", s);
            float lines = generator.GetPreferredHeight("ab\nab\nab", s);
            Assert.Greater(line, 0);
            Assert.Greater(lines, line * 2);
            // Much wider than the box: unwrapped width is its own.
            string wide = new string('m', 200);
            Assert.Greater(generator.GetPreferredWidth(wide, s), 300);
        }
    }

    [Test]
    public void DisposedGeneratorsRaiseAndDisposeTwiceIsSafe()
    {
        TextGenerator generator = new TextGenerator();
        generator.Dispose();
        generator.Dispose();
        var e = Assert.Throws<NullReferenceException>(() => { var n = generator.vertexCount; });
        StringAssert.Contains("GetRef", e.Message);
        Assert.Throws<NullReferenceException>(() => generator.Populate("x", Settings()));
    }
}

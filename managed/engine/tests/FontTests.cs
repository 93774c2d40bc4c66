using System;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

[TestFixture]
public class FontTests
{
    static CharacterInfo Glyph(int index, float width)
    {
        CharacterInfo info = new CharacterInfo();
        info.index = index;
        info.width = width;
        info.uvRect = new Rect(0.25f, 0.5f, 0.125f, -0.25f);
        info.vertexRect = new Rect(1, -2, 8, -10);
        info.orientationFlag = true;
        return info;
    }

    [Test]
    public void ScriptFontsAreStaticAndKeepTheirTable()
    {
        Font font = new Font("script font");
        Assert.AreEqual("script font", font.name);
        Assert.IsFalse(font.dynamic);
        Assert.AreEqual(0, font.fontSize);
        Assert.IsNotNull(font.fontNames);
        Assert.AreEqual(0, font.fontNames.Length);
        Assert.AreEqual(0, font.characterInfo.Length);
        Assert.IsNull(font.material);

        font.characterInfo = new[] { Glyph('A', 9), Glyph('B', 7) };
        CharacterInfo[] table = font.characterInfo;
        Assert.AreEqual(2, table.Length);
        Assert.AreEqual('B', table[1].index);
        Assert.AreEqual(7, table[1].width);
        Assert.IsTrue(table[0].orientationFlag);
        Assert.AreEqual(-10, table[0].vertexRect.height);

        Assert.IsTrue(font.HasCharacter('A'));
        Assert.IsFalse(font.HasCharacter('C'));
        CharacterInfo info;
        Assert.IsTrue(font.GetCharacterInfo('A', out info));
        Assert.AreEqual('A', info.index);
        Assert.AreEqual(9, info.width);
        Assert.AreEqual(0.125f, info.uvRect.width);

        font.characterInfo = new CharacterInfo[0];
        Assert.AreEqual(0, font.characterInfo.Length);
        Assert.IsFalse(font.HasCharacter('A'));
    }

    [Test]
    public void NamesOfAStaticFontCannotBeSet()
    {
        TestLog.Begin();
        Font font = new Font();
        font.fontNames = new[] { "Arial" };
        Assert.AreEqual(0, font.fontNames.Length);
        CollectionAssert.Contains(TestLog.Messages(), "Font.names can only be set for dynamic fonts.");
        TestLog.End();
    }

    [Test]
    public void RequestedCharactersReachTheDynamicTexture()
    {
        Font font = TestObjects.BuiltinFont();
        Assert.IsNotNull(font);
        Assert.IsTrue(font.dynamic);
        Assert.AreEqual(16, font.fontSize);
        Assert.AreEqual("Liberation Sans", font.fontNames[0]);
        Assert.IsTrue(font.HasCharacter('\u00DF'));

        CharacterInfo info = Glyph(1, 1);
        Assert.IsFalse(font.GetCharacterInfo('\u00DF', out info, 21, FontStyle.Bold));
        Assert.AreEqual(1, info.index, "untouched");
        font.RequestCharactersInTexture("\u00DF", 21, FontStyle.Bold);
        Assert.IsTrue(font.GetCharacterInfo('\u00DF', out info, 21, FontStyle.Bold));
        Assert.AreEqual(0xDF, info.index);
        Assert.AreEqual(21, info.size);
        Assert.AreEqual(FontStyle.Bold, info.style);
        Assert.Greater(info.width, 8);
        Assert.Less(info.vertexRect.height, 0);
        Assert.Greater(info.uvRect.width, 0);
        Assert.IsFalse(font.GetCharacterInfo('\u00DF', out info, 21, FontStyle.Normal));
    }

    [Test]
    public void ARebuildTellsTheHandlersOnce()
    {
        Font font = TestObjects.BuiltinFont();
        int rebuilds = 0;
        Font.RebuiltHandler handler = () => ++rebuilds;
        font.textureRebuilt += handler;
        // Far more large glyphs than one 256 x 256 texture holds.
        font.RequestCharactersInTexture("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 90);
        font.textureRebuilt -= handler;
        Assert.AreEqual(1, rebuilds);
        CharacterInfo info;
        Assert.IsTrue(font.GetCharacterInfo('z', out info, 90, FontStyle.Normal));
        Assert.IsNull(font.rebuiltHandlers);
    }

    [Test]
    public void DestroyedFontsRaise()
    {
        Font font = new Font();
        TestObjects.DestroyNative(font.GetInstanceID());
        Assert.Throws<NullReferenceException>(() => font.HasCharacter('a'));
        Assert.Throws<NullReferenceException>(() => { var n = font.fontNames; });
    }

    [Test]
    public void MaxVerticesForText()
    {
        Assert.AreEqual(4, Font.MaxVerticesForText(""));
        Assert.AreEqual(44, Font.MaxVerticesForText("0123456789"));
    }
}

using System;
using System.Collections.Generic;
using System.Linq;
using KavraEngine;
using KavraTest;
using NUnit.Framework;
using Object = KavraEngine.Object;

// The game's 2D drawing as the engine receives it: the screen and texture
// rectangles of each draw (texture rows count from the bottom), the colour
// cache, images cut and decoded, and the text styles' wrapping.
[TestFixture]
public class Graphics2DTests : GameFixture
{
    const int DrawFloats = 15;

    // Runs the drawing in one Repaint pass; the draws the engine received,
    // each as its screen rect, texture rect and texture instance id.
    List<float[]> Draws(Action<Graphics2D> paint)
    {
        var g = new Graphics2D();
        var probe = AddScript<GamePaintProbe>();
        probe.action = e => {
            if (e.type == EventType.Repaint)
                paint(g);
        };
        TestGUI.RecordTextureDraws(true);
        TestHost.RunFrames(1);
        float[] all = TestGUI.TextureDraws();
        TestGUI.RecordTextureDraws(false);
        probe.action = null;
        var draws = new List<float[]>();
        for (int i = 0; i + DrawFloats <= all.Length; i += DrawFloats)
            draws.Add(all.Skip(i).Take(8).Concat(new[] { all[i + 12] }).ToArray());
        return draws;
    }

    GameImage Image(int width, int height)
    {
        var image = new GameImage();
        Object.Destroy(image.texture);
        image.texture = new Texture2D(width, height);
        made.Add(image.texture);
        image.width = width;
        image.height = height;
        return image;
    }

    static float[] Rects(float[] draw) { return draw.Take(8).ToArray(); }

    [Test]
    public void ColoursDivideBy256AndTranslationsCancel()
    {
        var g = new Graphics2D();
        Assert.IsTrue(g.translated, "a new context translates");
        g.SetColor(0xFFFFFF);
        Assert.AreEqual(new[] { 0.99609375f, 0.99609375f, 0.99609375f }, new[] { g.red, g.green, g.blue });
        g.SetColor(0x800000);
        Assert.AreEqual(0.5f, g.red);
        g.Translate(5, 0);
        g.Translate(-5, 0);
        Assert.IsFalse(g.translated);
    }

    [Test]
    public void AnOutlineLeavesItsBottomRightPixelAndLinesBecomeFills()
    {
        List<float[]> draws = Draws(g => {
            g.SetColor(0x00FF00);
            g.DrawRect(10, 10, 4, 2);
            g.DrawLine(8, 3, 2, 3);
            g.DrawLine(5, 5, 5, 5);
            g.FillRect(0, 0, -1, 5);
        });
        var expected = new[] {
            new float[] { 10, 10, 4, 1 }, new float[] { 10, 10, 1, 2 }, new float[] { 14, 10, 1, 2 },
            new float[] { 10, 12, 4, 1 }, new float[] { 2, 3, 6, 1 }, new float[] { 5, 5, 0, 1 },
        };
        Assert.AreEqual(expected.Length, draws.Count, "a negative width draws nothing");
        for (int i = 0; i < expected.Length; i++)
        {
            CollectionAssert.AreEqual(expected[i], draws[i].Take(4), "draw " + i);
            CollectionAssert.AreEqual(new float[] { 0, 0, 1, 1 }, draws[i].Skip(4).Take(4));
        }
        Assert.AreEqual(1, draws.Select(d => d[8]).Distinct().Count(), "one fill texture for one colour");
    }

    [Test]
    public void ImagesAndRegionsAreCutByTheClipWithTheirTextureRows()
    {
        GameImage image = Image(32, 16);
        List<float[]> draws = Draws(g => {
            g.SetClip(0, 0, 20, 100);
            g.DrawImage(image, 4, 2, 0);
            g.DrawImage(image, 50, 0, 0);
            g.DrawRegion(image, 8, 4, 16, 8, 0, 10, 20, 0);
            g.DrawRegion(image, 8, 4, 16, 8, GameImage.MirrorHorizontal, 10, 20, 0);
            g.SetClip(15, 0, 100, 100);
            g.DrawRegion(image, 8, 4, 16, 8, GameImage.MirrorHorizontal, 10, 20, 0);
            g.ResetState();
            g.DrawImage(image, 40, 30, Graphics2D.AnchorRight | Graphics2D.AnchorBottom);
            g.DrawImage(image, 40, 30, Graphics2D.AnchorCenterX | Graphics2D.AnchorCenterY);
            g.DrawTextureRect(image, 5, 6, 20, 10, true);
        });
        var expected = new[] {
            // half outside: the visible 16 columns from the texture's top rows
            new float[] { 4, 2, 16, 16, 0, 0, 0.5f, 1 },
            // the region's visible 10 columns; rows 4..11 from the top are 4..11 from the bottom of 16
            new float[] { 10, 20, 10, 8, 0.25f, 0.25f, 0.3125f, 0.5f },
            // mirrored and cut on the right: the source's right part
            new float[] { 20, 20, -10, 8, 0.4375f, 0.25f, 0.3125f, 0.5f },
            // mirrored and cut on the left: the source's left part
            new float[] { 26, 20, -11, 8, 0.25f, 0.25f, 0.34375f, 0.5f },
            new float[] { 8, 14, 32, 16, 0, 0, 1, 1 },
            new float[] { 24, 22, 32, 16, 0, 0, 1, 1 },
            new float[] { 5, 6, -20, 10, 0, 0, 1, 1 },
        };
        Assert.AreEqual(expected.Length, draws.Count, "an image outside the clip draws nothing");
        for (int i = 0; i < expected.Length; i++)
            CollectionAssert.AreEqual(expected[i], Rects(draws[i]), "draw " + i);
        Assert.IsTrue(draws.All(d => (int)d[8] == image.texture.GetInstanceID()));
    }

    [Test]
    public void AClipSetWhileTranslatedMovesOnlyWhileTranslated()
    {
        GameImage image = Image(8, 8);
        List<float[]> draws = Draws(g => {
            g.ResetState();
            g.Translate(10, 10);
            g.SetClip(0, 0, 4, 4);
            g.DrawImage(image, 0, 0, 0);
            g.Translate(-10, -10);
            g.DrawImage(image, 0, 0, 0);
        });
        CollectionAssert.AreEqual(new float[] { 10, 10, 4, 4 }, draws[0].Take(4));
        CollectionAssert.AreEqual(new float[] { 0, 0, 4, 4 }, draws[1].Take(4));
    }

    [Test]
    public void The102ndColourEmptiesTheCacheAndDestroysItsTextures()
    {
        var kept = new List<Texture2D>();
        Draws(g => {
            for (int c = 0; c < 101; c++)
            {
                g.SetColor(c);
                g.FillRect(0, 0, 1, 1);
            }
            kept.AddRange(Graphics2D.textureCache.Values.Cast<Texture2D>());
            Assert.AreEqual(101, Graphics2D.textureCache.Count);
            g.SetColor(0x123456);
            g.FillRect(0, 0, 1, 1);
        });
        Assert.AreEqual(1, Graphics2D.textureCache.Count);
        Assert.AreEqual(1f, Graphics2D.cacheLoad);
        Assert.AreEqual(101, kept.Count);
        TestHost.RunFrames(1);
        Assert.IsTrue(kept.All(t => t == null), "every evicted texture is destroyed");
    }

    [Test]
    public void ADiagonalLineTurnsTheMatrixAndBack()
    {
        Matrix4x4 before = Matrix4x4.identity, after = Matrix4x4.zero;
        List<float[]> draws = Draws(g => {
            before = GUI.matrix;
            g.DrawLine(0, 0, 3, 4);
            after = GUI.matrix;
        });
        Assert.AreEqual(1, draws.Count);
        CollectionAssert.AreEqual(new float[] { 0, 0, 5, 1 }, draws[0].Take(4), "the length along the turned x axis");
        for (int i = 0; i < 16; i++)
            Assert.AreEqual(before[i], after[i], 1e-5f);
    }

    [Test]
    public void CutRegionsKeepOrReverseTheirColumns()
    {
        var source = Image(4, 4);
        for (int x = 0; x < 4; x++)
            for (int y = 0; y < 4; y++)
                source.texture.SetPixel(x, y, new Color(x / 4f, y / 4f, 0, 1));
        source.texture.Apply();
        // Rows from the top 1..2 are texture rows 1..2 from the bottom of 4.
        GameImage plain = GameImage.CreateRegion(source, 1, 1, 3, 2, 0);
        GameImage mirrored = GameImage.CreateRegion(source, 1, 1, 3, 2, GameImage.MirrorHorizontal);
        GameImage other = GameImage.CreateRegion(source, 1, 1, 3, 2, 5);
        made.Add(plain.texture);
        made.Add(mirrored.texture);
        made.Add(other.texture);
        Assert.AreEqual(new[] { 3, 2 }, new[] { plain.width, plain.height });
        for (int i = 0; i < 3; i++)
        {
            Assert.AreEqual((1 + i) / 4f, plain.texture.GetPixel(i, 0).r, 0.01f);
            Assert.AreEqual((3 - i) / 4f, mirrored.texture.GetPixel(i, 0).r, 0.01f);
            Assert.AreEqual((1 + i) / 4f, other.texture.GetPixel(i, 1).r, 0.01f);
        }
        Assert.AreEqual(1 / 4f, plain.texture.GetPixel(0, 0).g, 0.01f);
        Assert.AreEqual(FilterMode.Point, plain.texture.filterMode);
        Assert.AreEqual(TextureWrapMode.Clamp, plain.texture.wrapMode);
    }

    [Test]
    public void EmptyOrMissingImagesGiveNoneAndALogLine()
    {
        TestLog.Begin();
        Assert.IsNull(GameImage.CreateFromData(new byte[0]));
        Assert.IsNull(GameImage.CreateFromData(null));
        Assert.IsNull(GameImage.CreateFromTextureResource("images1/nothing-here"));
        Assert.IsNull(GameImage.CreateFromBytesResource("images1/nothing-here"));
        TestLog.End();
        Assert.AreEqual(4, TestLog.Messages().Length, string.Join("\n", TestLog.Messages()));
    }

    GuiTextStyle StyleOfTenPixelCharacters()
    {
        var style = new GuiTextStyle("fonts/none", 14, GuiTextStyle.EffectPlain, 0, Color.white, Color.black);
        for (int i = 0; i < style.widthTable.Length; i++)
            style.widthTable[i] = 10;
        return style;
    }

    [Test]
    public void WrapLinesTable()
    {
        GuiTextStyle style = StyleOfTenPixelCharacters();
        var table = new[] {
            // text, maximum width, lines joined by |
            new object[] { "abcd", 5, "abcd" },
            new object[] { "hello world", 1000, "hello world" },
            new object[] { "one two three", 60, "one two|three" },
            new object[] { "abcdefghij", 40, "abcde|fghij" },
            new object[] { "ab\ncdefg", 1000, "ab|cdefg" },
            new object[] { "aaaa b", 40, "aaaa|b" },
            new object[] { "aaaa    ", 40, "aaaa " },
            new object[] { "the cat sat on the mat", 75, "the cat|sat on|the mat" },
        };
        foreach (object[] row in table)
        {
            string joined = string.Join("|", style.WrapLines((string)row[0], (int)row[1]).ToArray());
            Assert.AreEqual(row[2], joined, "\"" + row[0] + "\" in " + row[1]);
        }
        CollectionAssert.AreEqual(new[] { "one two", "three" }, style.WrapToArray("one two three", 60));
        ListWrapper list = style.WrapToList("one two three", 60);
        Assert.AreEqual(2, list.Size());
        Assert.AreEqual("three", list.ElementAt(1));
    }

    [Test]
    public void TextStylesMeasureWithTheirFont()
    {
        // The test data has no game fonts: a missing font stays empty.
        var style = new GuiTextStyle("fonts/GameSans", 14, GuiTextStyle.EffectOutline, 0, Color.white, Color.black);
        Assert.IsNull(style.font);
        style.font = TestObjects.BuiltinFont();
        style.sampleWidth = style.MeasureWidth("m");
        style.BuildWidthTable();
        Assert.Greater(style.sampleWidth, 0);
        Assert.Greater(style.MeasureWidth("wide text"), style.MeasureWidth("w"));
        Assert.Greater(style.LineHeight(), 2);
        Assert.AreEqual(9 * style.sampleWidth, style.ApproxWidth("wide text"));
        Assert.AreEqual(3 * ViewRoot.Scale, style.widthTable[Array.IndexOf(GuiTextStyle.widthChars, '/')]);
        Assert.AreEqual(0, style.TableWidth("\u4E00"), "characters outside the table count 0");
    }

    // The text draws a style asks of the context, as positions and colours.
    class TextRecorder : Graphics2D
    {
        public readonly List<string> calls = new List<string>();
        public override void DrawString(string text, float x, float y, GUIStyle style, int width)
        {
            Color c = style.normal.textColor;
            calls.Add(x + "," + y + (c.r > 0.5f ? " text" : " effect") + " w" + width);
        }
    }

    [Test]
    public void TextEffectsDrawTheirCopiesBeforeTheText()
    {
        GameCanvas.canvasWidth = 100;
        // effect, font kind, full-feature device -> copies (x,y) then the text
        var table = new[] {
            new object[] { 0, 0, true, "10,20 text" },
            new object[] { 1, 0, true, "9,19 effect|10,20 text" },
            new object[] { 3, 0, true, "10,19 effect|10,20 text" },
            new object[] { 2, 0, true, "9,19 effect|11,21 effect|11,19 effect|9,21 effect|9,20 effect|11,20 effect|10,19 effect|10,21 effect|10,20 text" },
            new object[] { 2, 0, false, "9,19 effect|11,21 effect|11,19 effect|9,21 effect|10,20 text" },
            new object[] { 2, 4, false, "9,21 effect|10,20 text" },
            new object[] { 2, 4, true, "9,21 effect|10,21 effect|10,20 text" },
            new object[] { 9, 0, true, "" },
        };
        var results = new List<string>();
        var recorder = new TextRecorder();
        Draws(g => {
            foreach (object[] row in table)
            {
                GameHost.fullFeatureDevice = (bool)row[2];
                var style = new GuiTextStyle("fonts/none", 14, (int)row[0], (sbyte)(int)row[1], Color.white, Color.black);
                recorder.calls.Clear();
                style.DrawString(recorder, "Hi", 10, 20, 0);
                results.Add(string.Join("|", recorder.calls.Select(c => c.Substring(0, c.IndexOf(" w"))).ToArray()));
            }
        });
        for (int i = 0; i < table.Length; i++)
            Assert.AreEqual(table[i][3], results[i], "row " + i);
        GameHost.fullFeatureDevice = true;
    }

    [Test]
    public void TextAlignmentPlacesTheBoxAndAnUnknownOneDrawsAtTheOrigin()
    {
        GameCanvas.canvasWidth = 100;
        var recorder = new TextRecorder();
        var results = new List<string>();
        Draws(g => {
            var style = new GuiTextStyle("fonts/none", 14, 0, 0, Color.white, Color.black);
            foreach (int alignment in new[] { 0, 1, 2, 5 })
            {
                recorder.calls.Clear();
                style.DrawString(recorder, "Hi", 300, 20, alignment);
                results.Add(recorder.calls[0]);
            }
        });
        CollectionAssert.AreEqual(new[] { "300,20 text w100", "200,20 text w100", "250,20 text w100", "0,0 text w100" },
                                  results, "the box is at least the canvas wide");
    }

    [Test]
    public void TheCanvasPaintsTheBusyScreenOverEverythingButTheToast()
    {
        GameCanvas canvas = MakeCanvas(480, 320);
        GameCanvas.currentScreen = PlayerListViewStandIn.Instance;
        GameCanvas.busyState = 0;
        GameCanvas.ShowToast("saved");
        var g = new Graphics2D();
        g.journal = new List<string>();
        List<float[]> draws = Draws(unused => {
            canvas.Paint(g);
            g.ResetState();
        });
        Assert.AreEqual(1, draws.Count, "one black fill");
        CollectionAssert.AreEqual(new float[] { 0, 0, 480, 370 }, draws[0].Take(4));
        string[] journal = CallJournal.Entries();
        Assert.IsFalse(journal.Any(e => e.StartsWith("PlayerListViewStandIn.Paint")), "no screen while busy");
        int texts = g.journal.FindLastIndex(e => e.StartsWith("DrawText"));
        Assert.AreEqual("DrawText(\"saved\", 240, " + (30 - GameCanvas.font2.Height() / 2) + ", 2)", g.journal[texts]);
        Assert.IsFalse(g.journal.Skip(texts).Any(e => e.StartsWith("Fill")), "the toast last");

        CallJournal.Clear();
        GameCanvas.busyState = -1;
        Draws(unused => canvas.Paint(g));
        Assert.AreEqual("PlayerListViewStandIn.Paint()", CallJournal.Entries().First());
    }

    // The session-ended toast reads a text table that is empty until the
    // texts are loaded: no text, no plates.
    [Test]
    public void AToastWithoutTextIsNotPainted()
    {
        GameCanvas canvas = MakeCanvas(480, 320);
        GameCanvas.currentScreen = PlayerListViewStandIn.Instance;
        SpriteSheet kept = WorldMapView.bannerSheet;
        WorldMapView.bannerSheet = new SpriteSheet(new GameImage { name = "plate", width = 85, height = 35 }, 85, 35);
        try
        {
            foreach (string text in new[] { "saved", "", null })
            {
                GameCanvas.ShowToast(text);
                var g = new Graphics2D();
                g.journal = new List<string>();
                Draws(unused => canvas.Paint(g));
                int plates = g.journal.Count(e => e.StartsWith("DrawRegion(\"plate\""));
                Assert.AreEqual(text == "saved" ? 2 : 0, plates, "plates for \"" + text + "\"");
                Assert.AreEqual(text == "saved", g.journal.Any(e => e.Contains("\"saved\"")));
            }
        }
        finally
        {
            WorldMapView.bannerSheet = kept;
        }
    }

    [Test]
    public void ThePaintFrontEndNeedsAGuiPassAndSkipsMissingTextures()
    {
        Assert.Throws<ArgumentException>(() => GUI.PushGroup(new Rect(0, 0, 10, 10)));
        Assert.Throws<ArgumentException>(() => GUI.PopGroup());
        int depthInGroup = -1;
        TestLog.Begin();
        List<float[]> draws = Draws(g => {
            GUI.PushGroup(new Rect(5, 5, 10, 10));
            depthInGroup = TestGUI.ClipDepth();
            GUI.PaintTexture(new Rect(0, 0, 4, 4), null);
            GUI.PaintTexture(new Rect(1, 2, 3, 4), Texture2D.whiteTexture);
            GUI.PopGroup();
        });
        TestLog.End();
        Assert.AreEqual(2, depthInGroup);
        Assert.AreEqual(1, draws.Count, "the missing texture draws nothing");
        CollectionAssert.AreEqual(new float[] { 1, 2, 3, 4, 0, 0, 1, 1 }, draws[0].Take(8));
        Assert.AreEqual(1, TestLog.Messages().Count(m => m.Contains("GUI.PaintTexture")));
    }

    // The texture rect of a region of an image (rows count from the bottom).
    static float[] Uv(float x, float y, float w, float h, float imageW, float imageH)
    {
        return new[] { x / imageW, (imageH - y - h) / imageH, w / imageW, h / imageH };
    }

    [Test]
    public void SpriteSheetsCutRowsColumnsAndIndexes()
    {
        GameImage strip = Image(100, 288);
        var sheet = new SpriteSheet(strip, 100, 96);
        Assert.AreEqual(3, sheet.rows);
        Assert.AreEqual(2, new SpriteSheet(Image(100, 100), 100, 48).rows, "a remainder is no row");
        GameImage grid = Image(300, 288);
        var cells = new SpriteSheet(grid, 100, 96);
        var missing = new SpriteSheet(null, 100, 96);
        Assert.AreEqual(0, missing.rows);
        Assert.AreEqual(0, SpriteSheet.FromArchive("no-such-image", 10, 0).rows, "no division by a zero height");

        List<float[]> draws = Draws(g => {
            sheet.DrawFrame(3, 0, 0, 0, 0, g);
            sheet.DrawFrame(-1, 0, 0, 0, 0, g);
            sheet.DrawFrame(2, 5, 6, 0, 0, g);
            cells.DrawIndexed(7, 0, 0, 0, g);
            cells.DrawIndexed(-1, 0, 0, 0, g);
            cells.DrawFrameColumn(3, 0, 0, 0, 0, g);
            cells.DrawFrameColumn(1, 2, 0, 0, 0, g);
            missing.DrawFrame(0, 0, 0, 0, 0, g);
            missing.DrawIndexed(4, 0, 0, 0, g);
        });
        Assert.AreEqual(3, draws.Count, "row 3, negative indexes, column 3 and the missing image draw nothing");
        var screen = new[] { new float[] { 5, 6, 100, 96 }, new float[] { 0, 0, 100, 96 }, new float[] { 0, 0, 100, 96 } };
        var uv = new[] { Uv(0, 192, 100, 96, 100, 288), Uv(200, 96, 100, 96, 300, 288), Uv(100, 192, 100, 96, 300, 288) };
        for (int i = 0; i < 3; i++)
        {
            Assert.AreEqual(screen[i], draws[i].Take(4).ToArray(), "draw " + i);
            float[] texture = draws[i].Skip(4).Take(4).ToArray();
            for (int k = 0; k < 4; k++)
                Assert.AreEqual(uv[i][k], texture[k], 1e-5, "draw " + i + " texture value " + k);
        }
    }
}

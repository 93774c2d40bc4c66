// The game's phone-style drawing surface over the immediate-mode GUI: a
// current colour, a clip rectangle, a translation, anchored images with a
// mirror, solid rectangles and lines, and styled text. Coordinates are GUI
// pixels from the top left; nothing is scaled here.
using System;
using System.Collections;
using KavraEngine;

public class Graphics2D
{
    public const int AnchorCenterX = 1;
    public const int AnchorCenterY = 2;
    public const int AnchorLeft = 4;
    public const int AnchorRight = 8;
    public const int AnchorTop = 16;
    public const int AnchorBottom = 32;
    // Transform code of a horizontally mirrored region.
    public const int MirrorHorizontal = 2;

    const string FillKeyPrefix = "fill:";
    const string LineKeyPrefix = "line:";
    // Pixels of colour textures kept before the cache is emptied.
    const float CacheLimit = 100f;

    public float red, green, blue;
    public float clipX, clipY, clipWidth, clipHeight;
    public bool clipSet;
    public bool translated = true;
    public float translateX, translateY;
    public static float cacheLoad;
    public float clipTranslateX, clipTranslateY;

    // When set, every colour, clip and drawing call is also written here
    // ("FillRect(7, 20, 106, 30)"): the display profiles' tests compare it.
    public System.Collections.Generic.List<string> journal;
    // Rectangles and image parts handed to the GUI since the count was last
    // cleared (the map paint benchmark reads it).
    public static int DrawCalls;

    public void Note(string call, params object[] values)
    {
        if (journal == null)
            return;
        var line = new System.Text.StringBuilder(call).Append('(');
        for (int i = 0; i < values.Length; i++)
        {
            if (i > 0)
                line.Append(", ");
            object v = values[i];
            line.Append(v == null ? "none" : v is string ? "\"" + v + "\"" :
                        System.Convert.ToString(v, System.Globalization.CultureInfo.InvariantCulture));
        }
        journal.Add(line.Append(')').ToString());
    }

    // The name an image goes by in the journal.
    static string ImageName(GameImage image)
    {
        return image.name ?? (image.width + "x" + image.height);
    }

    // Colour textures by key, shared by all contexts.
    public static Hashtable textureCache = new Hashtable();

    // Empties the colour cache, destroying its textures.
    public static void ResetCache()
    {
        DestroyCached();
        cacheLoad = 0f;
    }

    static void DestroyCached()
    {
        foreach (DictionaryEntry entry in textureCache)
        {
            var texture = entry.Value as Texture2D;
            if (texture != null)
                DestroyTexture(texture);
        }
        textureCache.Clear();
    }

    static void DestroyTexture(Texture2D texture)
    {
        KavraEngine.Object.Destroy(texture);
    }

    public void SetColor(int rgb)
    {
        if (journal != null)
            journal.Add("SetColor(0x" + (rgb & 0xFFFFFF).ToString("X6") + ")");
        red = (float)(((rgb >> 16) & 0xFF) / 256.0);
        green = (float)(((rgb >> 8) & 0xFF) / 256.0);
        blue = (float)((rgb & 0xFF) / 256.0);
    }

    public void SetColorValue(float r, float g, float b, float alpha)
    {
        red = r;
        green = g;
        blue = b;
    }

    public void Translate(float dx, float dy)
    {
        translateX += dx;
        translateY += dy;
        translated = translateX != 0f || translateY != 0f;
    }

    public void SetClip(float x, float y, float width, float height)
    {
        if (journal != null)
            Note("SetClip", x, y, width, height);
        clipX = x;
        clipY = y;
        clipWidth = width;
        clipHeight = height;
        clipTranslateX = translateX;
        clipTranslateY = translateY;
        clipSet = true;
    }

    public void ResetState()
    {
        clipSet = false;
        translated = false;
        translateX = 0f;
        translateY = 0f;
    }

    Rect EffectiveClip()
    {
        if (!clipSet)
            return new Rect(0f, 0f, 0f, 0f);
        if (translated)
            return new Rect(clipX + clipTranslateX, clipY + clipTranslateY, clipWidth, clipHeight);
        return new Rect(clipX, clipY, clipWidth, clipHeight);
    }

    // ---- colour textures

    // The key text of the last colour of each kind, so that drawing in one
    // colour builds no text per draw.
    string fillKey, lineKey;
    float fillKeyRed = -1f, fillKeyGreen, fillKeyBlue, lineKeyRed = -1f, lineKeyGreen, lineKeyBlue;

    string ColorKey(string prefix)
    {
        if (prefix == FillKeyPrefix)
        {
            if (fillKey == null || fillKeyRed != red || fillKeyGreen != green || fillKeyBlue != blue)
            {
                fillKey = prefix + 1 + 1 + red + green + blue;
                fillKeyRed = red;
                fillKeyGreen = green;
                fillKeyBlue = blue;
            }
            return fillKey;
        }
        if (lineKey == null || lineKeyRed != red || lineKeyGreen != green || lineKeyBlue != blue)
        {
            lineKey = prefix + red + green + blue;
            lineKeyRed = red;
            lineKeyGreen = green;
            lineKeyBlue = blue;
        }
        return lineKey;
    }

    Texture2D ColorTexture(string prefix)
    {
        string key = ColorKey(prefix);
        object stored = textureCache[key];
        var texture = (Texture2D)stored;
        if (texture != null)
            return texture;
        texture = new Texture2D(1, 1);
        texture.SetPixel(0, 0, new Color(red, green, blue, 1f));
        texture.Apply();
        CacheColorTexture(key, texture);
        return texture;
    }

    // Past 100 pixels the cache is emptied first; every texture it drops is
    // destroyed, so a game that cycles through colours keeps no stale ones.
    public static void CacheColorTexture(string key, Texture2D texture)
    {
        if (cacheLoad > CacheLimit)
        {
            DestroyCached();
            cacheLoad = 0f;
        }
        cacheLoad += texture.width * texture.height;
        // A key is stored again only when its texture was destroyed elsewhere.
        var replaced = textureCache[key] as Texture2D;
        if (replaced != null && !ReferenceEquals(replaced, texture))
            DestroyTexture(replaced);
        textureCache[key] = texture;
    }

    // ---- solid shapes

    public void FillRect(float x, float y, float width, float height)
    {
        if (journal != null)
            Note("FillRect", x, y, width, height);
        if (width < 0f || height < 0f)
            return;
        DrawCalls++;
        if (translated)
        {
            x += translateX;
            y += translateY;
        }
        Texture2D texture = ColorTexture(FillKeyPrefix);
        Rect clip = EffectiveClip();
        if (clipSet)
            GUI.PushGroup(clip);
        GUI.PaintTexture(new Rect(x - clip.x, y - clip.y, width, height), texture);
        if (clipSet)
            GUI.PopGroup();
    }

    // The outline spans width + 1 by height + 1 pixels; its bottom-right
    // pixel stays unpainted.
    public void DrawRect(float x, float y, float width, float height)
    {
        FillRect(x, y, width, 1f);
        FillRect(x, y, 1f, height);
        FillRect(x + width, y, 1f, height);
        FillRect(x, y + height, width, 1f);
    }

    public void DrawLine(float x1, float y1, float x2, float y2)
    {
        if (y1 == y2)
        {
            if (x1 > x2)
            {
                float t = x1;
                x1 = x2;
                x2 = t;
            }
            FillRect(x1, y1, x2 - x1, 1f);
            return;
        }
        if (x1 == x2)
        {
            if (y1 > y2)
            {
                float t = y1;
                y1 = y2;
                y2 = t;
            }
            FillRect(x1, y1, 1f, y2 - y1);
            return;
        }
        if (translated)
        {
            x1 += translateX;
            y1 += translateY;
            x2 += translateX;
            y2 += translateY;
        }
        Texture2D texture = ColorTexture(LineKeyPrefix);
        float dx = x2 - x1, dy = y2 - y1;
        float angle = 57.29578f * (float)Math.Atan(dy / dx);
        if (dx < 0f)
            angle += 180f;
        var pivot = new Vector2(x1, y1);
        GUIUtility.RotateGuiAbout(angle, pivot);
        Rect clip = EffectiveClip();
        if (clipSet)
            GUI.PushGroup(clip);
        Graphics.DrawTexture(new Rect(x1 - clip.x, y1 - clip.y, (float)Math.Sqrt(dx * dx + dy * dy), 1f), texture);
        if (clipSet)
            GUI.PopGroup();
        GUIUtility.RotateGuiAbout(-angle, pivot);
    }

    // ---- images

    static void Anchor(int anchor, float w, float h, ref float x, ref float y)
    {
        float ox = 0f, oy = 0f;
        if ((anchor & AnchorCenterX) == AnchorCenterX)
            ox -= w / 2;
        if ((anchor & AnchorCenterY) == AnchorCenterY)
            oy -= h / 2;
        if ((anchor & AnchorRight) == AnchorRight)
            ox -= w;
        if ((anchor & AnchorBottom) == AnchorBottom)
            oy -= h;
        x += ox;
        y += oy;
    }

    // The visible part of a within b, each side keeping a's value on a tie;
    // sizes below -30000 are raised to it, then truncated.
    public static Rect IntersectRects(Rect a, Rect b)
    {
        float left = a.x >= b.x ? a.x : b.x;
        float top = a.y >= b.y ? a.y : b.y;
        float right = a.x + a.width <= b.x + b.width ? a.x + a.width : b.x + b.width;
        float bottom = a.y + a.height <= b.y + b.height ? a.y + a.height : b.y + b.height;
        float width = right - left, height = bottom - top;
        if (width < -30000f)
            width = -30000f;
        if (height < -30000f)
            height = -30000f;
        return new Rect(left, top, (int)width, (int)height);
    }

    public void DrawImage(GameImage image, float x, float y, int anchor)
    {
        if (image == null)
            return;
        if (journal != null)
            Note("DrawImage", ImageName(image), x, y, anchor);
        DrawPart(image, 0f, 0f, image.width, image.height, 0, x, y, anchor);
    }

    // The image's top-left part, unscaled and without an anchor.
    public void DrawImagePart(GameImage image, float x, float y, float width, float height, int unused)
    {
        if (image == null)
            return;
        DrawPart(image, 0f, 0f, width, height, 0, x, y, 0);
    }

    // The whole image stretched into a rectangle, cut by the clip.
    public void DrawImageScaled(GameImage image, float x, float y, float width, float height, int anchor)
    {
        if (image == null || width <= 0f || height <= 0f)
            return;
        if (journal != null)
            Note("DrawImageScaled", ImageName(image), x, y, width, height, anchor);
        DrawCalls++;
        if (translated)
        {
            x += translateX;
            y += translateY;
        }
        Anchor(anchor, width, height, ref x, ref y);
        var dest = new Rect(x, y, width, height);
        if (clipSet)
        {
            dest = IntersectRects(dest, EffectiveClip());
            if (dest.width <= 0f || dest.height <= 0f)
                return;
        }
        // Texture rows count from the bottom.
        float u0 = (dest.x - x) / width, u1 = (dest.x + dest.width - x) / width;
        float v0 = (dest.y - y) / height, v1 = (dest.y + dest.height - y) / height;
        Graphics.DrawTexture(dest, image.texture, new Rect(u0, 1f - v1, u1 - u0, v1 - v0), 0, 0, 0, 0);
    }

    // A part of an image; transform 2 mirrors it horizontally, every other
    // code draws it as it is.
    public void DrawRegion(GameImage image, float sourceX, float sourceY, int width, int height, int transform,
                           float x, float y, int anchor)
    {
        if (image == null)
            return;
        if (journal != null)
            Note("DrawRegion", ImageName(image), sourceX, sourceY, width, height, transform, x, y, anchor);
        DrawPart(image, sourceX, sourceY, width, height, transform, x, y, anchor);
    }

    // One texture pixel per GUI pixel, cut arithmetically by the clip
    // (texture rows count from the bottom); a mirrored part draws with a
    // negative width and takes the source columns the clip leaves visible.
    void DrawPart(GameImage image, float sourceX, float sourceY, float width, float height, int transform, float x,
                  float y, int anchor)
    {
        DrawCalls++;
        if (translated)
        {
            x += translateX;
            y += translateY;
        }
        float w = width, h = height;
        Anchor(anchor, w, h, ref x, ref y);
        float ox = 0f, oy = 0f, mirrorShift = 0f, sign = 1f, sourceShift = 0f;
        Rect clip = EffectiveClip();
        if (clipSet)
        {
            Rect v = IntersectRects(new Rect(x, y, width, height), clip);
            if (v.width <= 0f || v.height <= 0f)
                return;
            w = v.width;
            h = v.height;
            ox = v.x - x;
            oy = v.y - y;
        }
        if (transform == MirrorHorizontal)
        {
            mirrorShift = w;
            sign = -1f;
            if (clipSet)
            {
                if (x < clip.x)
                    sourceShift = -ox;
                else if (clip.x + clip.width < x + width)
                    sourceShift = x + width - (clip.x + clip.width);
            }
        }
        Texture texture = image.texture;
        float tw = texture.width, th = texture.height;
        Graphics.DrawTexture(new Rect(x + ox + mirrorShift, y + oy, w * sign, h), texture,
                             new Rect((sourceX + ox + sourceShift) / tw, (th - h - (sourceY + oy)) / th, w / tw, h / th),
                             0, 0, 0, 0);
    }

    // The whole texture stretched into the rectangle, always translated,
    // never clipped; a mirrored draw extends to the left of x.
    public void DrawTextureRect(GameImage image, int x, int y, int width, int height, bool mirror)
    {
        if (image == null)
            return;
        if (journal != null)
            Note("DrawTextureRect", ImageName(image), x, y, width, height, mirror);
        float drawn = mirror ? -width : width;
        Graphics.DrawTexture(new Rect(x + translateX, y + translateY, drawn, height), image.texture);
    }

    // ---- text

    // The style decides font, size, colour and alignment; the box is always
    // 100 pixels high.
    public virtual void DrawString(string text, float x, float y, GUIStyle style, int width)
    {
        if (journal != null)
            Note("DrawString", text, x, y);
        if (translated)
        {
            x += translateX;
            y += translateY;
        }
        Rect clip = EffectiveClip();
        if (clipSet)
            GUI.PushGroup(clip);
        GUI.PaintLabel(new Rect(x - clip.x, y - clip.y, width, 100f), text, style);
        if (clipSet)
            GUI.PopGroup();
    }
}

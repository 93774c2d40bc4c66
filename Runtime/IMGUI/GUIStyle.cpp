/*
 * Draws and measures a style's background, image and text. DrawWithControlID derives hover, active
 * and focus from the GUI state and hands them to Draw, which picks a look, paints the background,
 * then lays out, places and paints the content. The text-selection path puts the selection, caret
 * or underline between those two steps, so the text lands on top. Drawing, measuring and cursor
 * queries share LayOutText, except the min/max width, which is measured unwrapped. A tighter clip
 * set for content or selection is put back to the visible rect afterwards.
 */
#include "Runtime/IMGUI/GUIStyle.h"

#include <algorithm>

#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIStyleText.h"
#include "Runtime/camera/GUITexture.h"
#include "Runtime/graphics/BuiltinTextures.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/graphics/Texture.h"
#include "Runtime/text/Font.h"

namespace
{
constexpr int kTextAnchorModeFromAlignment = 3;

// Left and top edges count as inside, right and bottom ones do not: with x 0 and width 10, 0 is in
// and 10 is out. Rects that share an edge do not both claim a point on it.
bool InRect(const Rectf& r, Vector2f p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// Rects that do not overlap give a zero width or height, never a negative one. DrawContent
// compares with exactly 0 to skip drawing, so the clamp has to stay.
Rectf Intersect(const Rectf& a, const Rectf& b)
{
    const float x = std::max(a.x, b.x), y = std::max(a.y, b.y);
    const float right = std::min(a.x + a.width, b.x + b.width);
    const float bottom = std::min(a.y + a.height, b.y + b.height);
    return Rectf(x, y, std::max(0.0f, right - x), std::max(0.0f, bottom - y));
}

ColorRGBAf HalveAlphaWhenDisabled(ColorRGBAf c, const GUIState& state)
{
    if (!state.IsEnabled())
        c.a *= 0.5f;
    return c;
}

// min(candidates), then at least 0, then at most 1.
float FitScale(std::initializer_list<float> candidates, bool clampNegative)
{
    // The list must not be empty. A candidate goes negative when the text alone exceeds the rect:
    // 50 pixels for 60 of text and a 20 wide image give (50 - 60) / 20 = -0.5, which becomes 0 and
    // hides the image. The cap of 1 keeps images from being enlarged.
    float s = *std::min_element(candidates.begin(), candidates.end());
    if (clampNegative && s < 0.0f)
        s = 0.0f;
    return std::min(s, 1.0f);
}

void DrawRect(const Rectf& r, Texture* texture, const ColorRGBAf& color)
{
    DrawGUITexture(r, texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, color.ToColorRGBA32(), GetGUIBlendMaterial());
}
} // namespace

// Callers take null as "no texture", so an ID that fails to resolve behaves like the unset ID 0.
Texture* ResolveGUITexture(int instanceID)
{
    return instanceID != 0 ? PPtr<Texture>(instanceID).Dereference() : nullptr;
}

Vector2f GetAlignmentFractions(int alignment)
{
    if (alignment < 0 || alignment > 8)
        return Vector2f(0.0f, 0.0f);
    static const float kFractions[3] = {0.0f, 0.5f, 1.0f};
    // Anchors run row by row, three to a row: 5 gives 5 % 3 = 2 and 5 / 3 = 1, so (1, 0.5), the
    // right edge at middle height.
    return Vector2f(kFractions[alignment % 3], kFractions[alignment / 3]);
}

GUIContentPlacement PlaceGUIContent(const Rectf& r, Vector2f image, Vector2f text, int imagePosition, int alignment,
                                    Vector2f offset)
{
    // The first switch scales the image and sizes the whole block, the second places the parts
    // once the alignment has put the block in the rect. For a 100 x 20 rect, a 40 x 40 image on
    // the left and 60 x 16 text, the scale is min(20 / 40, 40 / 40) = 0.5, the block is 80 x 20,
    // and centring starts it 10 pixels in.
    GUIContentPlacement out;
    const float iw = image.x, ih = image.y, tw = text.x, th = text.y;
    float scaledW = 0.0f, scaledH = 0.0f;
    auto scale = [&](float s) {
        scaledW = std::floor(iw * s + 0.5f);
        scaledH = std::floor(ih * s + 0.5f);
    };
    // Guards the divisions by the image's width and height below.
    const bool hasImage = iw > 0.0f && ih > 0.0f;
    float W = 0.0f, H = 0.0f;
    switch (imagePosition)
    {
    case kImageLeft:
        if (hasImage)
            scale(FitScale({r.height / ih, (r.width - tw) / iw}, true));
        W = scaledW + tw;
        H = std::max(scaledH, th);
        break;
    case kImageAbove:
        if (hasImage)
            scale(FitScale({(r.height - th) / ih, r.width / iw}, true));
        W = std::max(scaledW, tw);
        H = scaledH + th;
        break;
    case kImageOnly:
        // No text competes for room, so a negative scale needs a rect of negative size, as when
        // padding exceeds it. The width is then not above 0 and the check at the end drops the
        // image.
        if (hasImage)
            scale(FitScale({r.width / iw, r.height / ih}, false));
        W = scaledW;
        H = scaledH;
        break;
    case kTextOnly:
        W = tw;
        H = th;
        break;
    default: return out;
    }
    out.size = Vector2f(W, H);
    const Vector2f f = GetAlignmentFractions(alignment);
    // Content larger than the rect has negative slack: 140 in a width of 100 leaves -40, so a
    // centred block starts 20 pixels left of the rect and overhangs both sides equally. The offset
    // is added before rounding, so a fractional one still ends on whole pixels.
    const float X = GUINearest(r.x + f.x * (r.width - W) + offset.x);
    const float Y = GUINearest(r.y + f.y * (r.height - H) + offset.y);
    Rectf imageRect, textRect;
    switch (imagePosition)
    {
    case kImageLeft:
        imageRect = Rectf(X, Y + (H - scaledH) * 0.5f, scaledW, scaledH);
        textRect = scaledW > 0.0f ? Rectf(X + scaledW + 1.0f, Y + (H - th) * 0.5f, tw, th)
                                  : Rectf(X, Y + (H - th) * 0.5f, tw, th);
        break;
    case kImageAbove:
        // Centring can leave half a pixel, as (80 - 65) * 0.5 = 7.5, so each part is rounded
        // again.
        imageRect = Rectf(GUINearest(X + (W - scaledW) * 0.5f), Y, scaledW, scaledH);
        textRect = Rectf(GUINearest(X + (W - tw) * 0.5f), Y + scaledH, tw, th);
        break;
    case kImageOnly: imageRect = Rectf(GUINearest(X + (W - scaledW) * 0.5f), Y, scaledW, scaledH); break;
    default: textRect = Rectf(X, Y, tw, th); break;
    }
    if (imageRect.width > 0.0f)
        out.imageRect = imageRect;
    if (textRect.width > 0.0f)
        out.textRect = textRect;
    return out;
}

// The reference points into the record, so writes change the style. An index other than the first
// three, even one out of range, yields the overflow.
RectOffset& GUIStyle::GetOffset(int index)
{
    switch (index)
    {
    case kStyleBorder: return border;
    case kStyleMargin: return margin;
    case kStylePadding: return padding;
    default: return overflow;
    }
}

// Nothing is clamped: padding larger than the rect gives a negative size. LayOutText and the
// drawing methods call this themselves, so they must be given rects with the padding still on.
Rectf GUIStyle::RemovePadding(const Rectf& r) const
{
    return Rectf(r.x + padding.left, r.y + padding.top, r.width - padding.left - padding.right,
                 r.height - padding.top - padding.bottom);
}

Font* GUIStyle::GetCurrentFont() const
{
    // An ID that does not resolve falls through to the default font, just like an ID of 0.
    if (Font* own = font.instanceID != 0 ? PPtr<Font>(font.instanceID).Dereference() : nullptr)
        return own;
    if (Font* byDefault = GetGUIDefaultFont())
        return byDefault;
    return LoadBuiltinDefaultFont();
}

void GUIStyle::SetDefaultFont(Font* font)
{
    SetGUIDefaultFont(font);
}

const GUIStyleState& GUIStyle::GetStyleState(const GUIState& state, bool hover, bool active, bool on,
                                             bool keyboardFocus) const
{
    // The on looks repeat the order of the off looks four entries later, so base + kStyleHover is
    // 1 or 5. The two halves of the enum must stay parallel.
    const int base = on ? kStyleOnNormal : kStyleNormal;
    // A look counts as present only if its background texture resolves. One that merely changes
    // the text colour is not chosen, apart from the normal look, which is the last resort.
    auto has = [&](int index) { return ResolveGUITexture(states[index].background.instanceID) != nullptr; };
    int candidate = -1;
    if (hover)
        candidate = base + kStyleHover;
    if (keyboardFocus)
    {
        // Focus without a look of its own falls back to hover, mouse or not.
        if (has(base + kStyleFocused))
            candidate = base + kStyleFocused;
        else if (has(base + kStyleHover))
            candidate = base + kStyleHover;
    }
    // Later checks override earlier ones, so active beats focus and hover, and disabled beats them
    // all. A press without hover leaves the earlier choice.
    if (hover && active && has(base + kStyleActive))
        candidate = base + kStyleActive;
    if (!state.IsEnabled())
        candidate = base + kStyleNormal;
    if (!on)
        return candidate >= 0 && has(candidate) ? states[candidate] : states[kStyleNormal];
    if (candidate >= 0 && has(candidate) && state.IsEnabled())
        return states[candidate];
    // An on style without the wanted look tries its own normal look before the off one.
    return has(kStyleOnNormal) ? states[kStyleOnNormal] : states[kStyleNormal];
}

void GUIStyle::Draw(GUIState& state, const Rectf& r, const GUIContent& content, bool hover, bool active, bool on,
                    bool keyboardFocus) const
{
    const float w = fixedWidth != 0.0f ? fixedWidth : r.width;
    const float h = fixedHeight != 0.0f ? fixedHeight : r.height;
    const float x = GUINearest(r.x), y = GUINearest(r.y);
    // Both edges are rounded and the size is their difference, so neighbouring controls meet
    // without gaps. With x 10.4 and width 20.3 the edges are 10 and 31, a width of 21, where
    // rounding the width alone would give 20.
    const Rectf drawRect(x, y, GUINearest(r.x + w) - x, GUINearest(r.y + h) - y);
    // Only vertical culling: the clip texture hides the rest.
    const Rectf& visible = state.m_ClipState.GetVisibleRect();
    if (drawRect.y + drawRect.height < visible.y || drawRect.y > visible.y + visible.height)
        return;
    // GetStyleState needs hover for the active look too, so clearing it here suppresses both.
    hover = hover && GetGUIPermanentState().hoverAllowed;
    const GUIStyleState& look = GetStyleState(state, hover, active, on, keyboardFocus);
    DrawBackground(state, drawRect, look);
    DrawContent(state, drawRect, content, look);
}

void GUIStyle::DrawBackground(GUIState& state, const Rectf& d, const GUIStyleState& look) const
{
    // Set even when there is no background to draw: DrawContent may return without touching the
    // clip, and the visible rect then stays in force.
    SetGUIClipTextureMatrix(state.m_ClipState.GetVisibleRect());
    Texture* background = ResolveGUITexture(look.background.instanceID);
    if (!background)
        return;
    const ColorRGBAf color =
        HalveAlphaWhenDisabled(state.m_OnGUIState.color * state.m_OnGUIState.backgroundColor, state);
    // Overflow grows the painted background only; the content is laid out from the rect without
    // it.
    const Rectf rect(d.x - overflow.left, d.y - overflow.top, d.width + overflow.left + overflow.right,
                     d.height + overflow.top + overflow.bottom);
    DrawGUITexture(rect, background, Rectf(0, 0, 1, 1), border.left, border.right, border.top, border.bottom,
                   color.ToColorRGBA32(), GetGUIBlendMaterial());
}

void GUIStyle::DrawContent(GUIState& state, const Rectf& d, const GUIContent& content, const GUIStyleState& look) const
{
    // The image takes the GUI tints alone, while the text is also multiplied by the look's text
    // colour.
    const ColorRGBAf base = HalveAlphaWhenDisabled(state.m_OnGUIState.color * state.m_OnGUIState.contentColor, state);
    ColorRGBAf textColor = look.textColor * state.m_OnGUIState.color * state.m_OnGUIState.contentColor;
    textColor = HalveAlphaWhenDisabled(textColor, state);

    GUIStyleText text;
    Font* textFont = nullptr;
    // Laid out before placing, because the placement needs the text size. The layout removes the
    // padding itself, hence d and not the content rect.
    if (imagePosition != kImageOnly && !content.text.IsEmpty())
        LayOutText(d, content, textColor.ToColorRGBA32(), text, &textFont);
    Texture* image = imagePosition != kTextOnly ? ResolveGUITexture(content.image) : nullptr;
    const Vector2f imageSize =
        image ? Vector2f(float(image->GetDataWidth()), float(image->GetDataHeight())) : Vector2f(0.0f, 0.0f);

    const Rectf contentRect = RemovePadding(d);
    const GUIContentPlacement placed = PlaceGUIContent(
        contentRect, imageSize, text.generator ? text.size : Vector2f(0, 0), imagePosition, alignment, contentOffset);

    const Rectf& visible = state.m_ClipState.GetVisibleRect();
    bool clipped = false;
    // The tighter clip is used only when the content overflows its rect. It moves with both
    // offsets, so shifted content is cut at the shifted edges.
    if (textClipping != 0 && (placed.size.x > contentRect.width || placed.size.y > contentRect.height))
    {
        Rectf k = contentRect;
        k.x += contentOffset.x + clipOffset.x;
        k.y += contentOffset.y + clipOffset.y;
        k = Intersect(k, visible);
        if (k.width == 0.0f || k.height == 0.0f)
            return;
        SetGUIClipTextureMatrix(k);
        clipped = true;
    }
    else
        SetGUIClipTextureMatrix(visible);

    if (placed.textRect.width != 0.0f && text.generator && textFont)
        DrawGUIText(*textFont, placed.textRect, text);
    if (placed.imageRect.width != 0.0f && image)
        DrawRect(placed.imageRect, image, base);
    if (clipped)
        SetGUIClipTextureMatrix(visible);
}

void GUIStyle::DrawWithControlID(GUIState& state, const Rectf& rect, const GUIContent& content, int id, bool on) const
{
    const EventRecord& event = state.GetCurrentEvent();
    const bool inside = InRect(rect, event.mousePosition);
    const int hot = state.GetHotControl();
    bool hover = false;
    if (inside && state.m_ClipState.GetEnabled())
    {
        // The flag is set even while another control is hot. Only hover is held back then, so a
        // drag across other controls does not light them up.
        state.m_MouseUsed = 1;
        hover = id == hot || hot == 0;
    }
    const bool focus = state.IsEnabled() && id == state.m_KeyboardControl && state.m_OnGUIState.keyboardFocusShown;
    // A hot control loses its active look while the mouse is off it and regains it when the mouse
    // returns.
    const bool active = id == hot && inside && state.IsEnabled();
    Draw(state, rect, content, hover, active, on, focus);
    if (!content.tooltip.IsEmpty())
    {
        // Unlike the active look, the tooltip of the hot control stays while the mouse is outside.
        if ((inside && state.m_ClipState.GetEnabled()) || active || id == hot)
            state.m_OnGUIState.SetMouseTooltip(content.tooltip);
        if (focus)
            state.m_OnGUIState.SetKeyTooltip(content.tooltip);
    }
}

void GUIStyle::DrawWithTextSelection(GUIState& state, const Rectf& r, const GUIContent& content, bool hover,
                                     bool active, bool on, bool keyboardFocus, bool drawAsComposition, int first,
                                     int last, const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const
{
    const float w = fixedWidth != 0.0f ? fixedWidth : r.width;
    const float h = fixedHeight != 0.0f ? fixedHeight : r.height;
    const Rectf drawRect(GUINearest(r.x), GUINearest(r.y), GUINearest(w), GUINearest(h));
    const GUIStyleState& look = GetStyleState(state, hover, active, on, keyboardFocus);
    DrawBackground(state, drawRect, look);
    if (keyboardFocus)
    {
        if (drawAsComposition)
        {
            // The composed range is underlined in the look's text colour, then the equal indices
            // in the second call draw a caret at its end.
            DrawCompositionUnderline(state, drawRect, content, first, last, look.textColor);
            DrawSelection(state, drawRect, content, last, last, cursorColor, selectionColor, true);
        }
        else
            DrawSelection(state, drawRect, content, first, last, cursorColor, selectionColor, true);
    }
    DrawContent(state, drawRect, content, look);
}

// A one-pixel line under the composed characters, one segment per text line.
void GUIStyle::DrawCompositionUnderline(GUIState& state, const Rectf& d, const GUIContent& content, int first, int last,
                                        const ColorRGBAf& color) const
{
    Texture* white = GetWhiteTexture();
    if (!state.IsEnabled() || !white || first == last)
        return;
    const Rectf contentRect = RemovePadding(d);
    const float lineHeight = GetLineHeight();
    // The loop below steps by this height; at zero it would never move down and would draw until
    // its cap.
    if (lineHeight <= 0.0f)
        return;
    // Cursor positions come with the clip offset added, but the text is placed without it, so it
    // is taken off again. Ordering the indices lets a range run backwards.
    const Vector2f p1 = GetCursorPixelPosition(state, d, content, std::min(first, last)) - clipOffset;
    const Vector2f p2 = GetCursorPixelPosition(state, d, content, std::max(first, last)) - clipOffset;
    const ColorRGBAf tint = state.m_OnGUIState.color * color;
    const float right = contentRect.x + contentRect.width;
    // Lines between the two ends are whole; at most as many as fit between them.
    float y = p1.y;
    float x = p1.x;
    // The first segment starts at the first character, later ones at the left content edge. With
    // ends at y 10 and 42 and lines of 16, the loop draws for 10 and 26 and leaves 42 to the last
    // rect. On a single line it does not run, and x keeps its start.
    for (int line = 0; y < p2.y && line < 10000; ++line, y += lineHeight, x = contentRect.x)
        DrawRect(Rectf(x, y + lineHeight - 1.0f, right - x, 1.0f), white, tint);
    DrawRect(Rectf(x, p2.y + lineHeight - 1.0f, p2.x - x, 1.0f), white, tint);
}

void GUIStyle::DrawCursor(GUIState& state, const Rectf& rect, const GUIContent& content, int index,
                          const ColorRGBAf& cursorColor) const
{
    // Equal indices take the caret branch, so the colour passed for the selection goes unused.
    DrawSelection(state, rect, content, index, index, cursorColor, cursorColor, false);
}

void GUIStyle::DrawSelection(GUIState& state, const Rectf& d, const GUIContent& content, int first, int last,
                             const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor, bool endAdjust) const
{
    if (!state.IsEnabled())
        return;
    Texture* white = GetWhiteTexture();
    if (!white)
        return;
    const Rectf& visible = state.m_ClipState.GetVisibleRect();
    const Rectf contentRect = RemovePadding(d);
    SetGUIClipTextureMatrix(visible);
    if (textClipping != 0)
    {
        Rectf k = Intersect(contentRect, visible);
        k.x += contentOffset.x + clipOffset.x;
        k.y += contentOffset.y + clipOffset.y;
        SetGUIClipTextureMatrix(k);
    }
    const float lineHeight = GetLineHeight();
    auto position = [&](int index) { return GetCursorPixelPosition(state, d, content, index) - clipOffset; };
    const ColorRGBAf gui = state.m_OnGUIState.color;
    if (first == last)
    {
        Vector2f p = position(first);
        // A caret after the last character that sits exactly on the right edge would fall wholly
        // outside the control, so it moves in by one pixel.
        if (endAdjust && first >= content.text.GetLength() && p.x >= d.x + d.width)
            p.x -= 1.0f;
        DrawRect(Rectf(p.x, p.y, 1.0f, lineHeight), white, gui * cursorColor);
    }
    else
    {
        const Vector2f p1 = position(std::min(first, last));
        const Vector2f p2 = position(std::max(first, last));
        const ColorRGBAf color = gui * selectionColor;
        if (p1.y == p2.y)
            DrawRect(Rectf(p1.x, p1.y, p2.x - p1.x + 1.0f, lineHeight), white, color);
        else
        {
            // Three rects cover several lines: the first line to the right edge, the full lines
            // between as one block, and the last line up to its end. With y 10 and 42 and lines of
            // 16, the block starts at 26 and is 42 - 10 - 16 = 16 high; for adjacent lines its
            // height is 0.
            DrawRect(Rectf(p1.x, p1.y, contentRect.x + contentRect.width - p1.x, lineHeight), white, color);
            DrawRect(Rectf(contentRect.x, p1.y + lineHeight, contentRect.width, p2.y - p1.y - lineHeight), white,
                     color);
            // Without this check, a selection ending at the start of a line would show one pixel
            // there, from the + 1.
            if (p2.x != contentRect.x)
                DrawRect(Rectf(contentRect.x, p2.y, p2.x - contentRect.x + 1.0f, lineHeight), white, color);
        }
    }
    if (textClipping != 0)
        SetGUIClipTextureMatrix(visible);
}

bool GUIStyle::LayOutText(const Rectf& rect, const GUIContent& content, ColorRGBA32 color, GUIStyleText& out,
                          Font** fontOut) const
{
    const Rectf inner = RemovePadding(rect);
    Font* current = GetCurrentFont();
    // Reported even if the layout then fails, so a font here does not mean there is text to draw.
    if (fontOut)
        *fontOut = current;
    float wrapWidth = 0.0f;
    if (wordWrap)
    {
        if (imagePosition == kImageOnly)
            return false;
        wrapWidth = inner.width;
        if (imagePosition == kImageLeft)
            if (Texture* image = ResolveGUITexture(content.image))
            {
                // Not the layout's scale: this one ignores the text width.
                const float iw = float(image->GetDataWidth()), ih = float(image->GetDataHeight());
                // A 40 x 40 image in an inner rect of 100 x 20 is scaled by min(0.5, 2.5) = 0.5
                // and takes 20, which leaves 80 for the text.
                if (iw > 0.0f && ih > 0.0f)
                    wrapWidth -= std::floor(iw * FitScale({inner.height / ih, inner.width / iw}, true) + 0.5f);
            }
    }
    return LayOutGUIText(content.text, current, alignment, wrapWidth, richText, color, fontSize, fontStyle, out);
}

ColorRGBAf GUIStyle::GetMeasuringColor(const GUIState& state) const
{
    // The same tint DrawContent gives text, but from the normal look, as the cursor queries are
    // not told which look is drawn.
    return HalveAlphaWhenDisabled(
        state.m_OnGUIState.color * state.m_OnGUIState.contentColor * states[kStyleNormal].textColor, state);
}

Vector2f GUIStyle::CalcSize(const GUIContent& content) const
{
    // Fixed sizes are outer sizes: padding is not added to them, here or at the end.
    if (fixedWidth != 0.0f && fixedHeight != 0.0f)
        return Vector2f(fixedWidth, fixedHeight);
    Vector2f text(0.0f, 0.0f);
    bool hasText = false;
    if (!content.text.IsEmpty() && imagePosition != kImageOnly)
    {
        // Measured over the zero rect: the wrap width goes negative, so
        // nothing wraps.
        GUIStyleText run;
        if (LayOutText(Rectf(), content, ColorRGBA32(255, 255, 255, 255), run))
        {
            text = run.size;
            hasText = true;
        }
    }
    Vector2f image(0.0f, 0.0f);
    Texture* texture = imagePosition != kTextOnly ? ResolveGUITexture(content.image) : nullptr;
    if (texture)
        image = Vector2f(float(texture->GetDataWidth()), float(texture->GetDataHeight()));
    Vector2f size;
    switch (imagePosition)
    {
    case kImageLeft: size = Vector2f(image.x + text.x, std::max(image.y, text.y)); break;
    case kImageAbove: size = Vector2f(std::max(image.x, text.x), image.y + text.y); break;
    case kImageOnly: size = image; break;
    case kTextOnly: size = text; break;
    default: size = Vector2f(0.0f, 0.0f); break;
    }
    // Content with neither image nor text still asks for one line, so the control does not
    // collapse to its padding.
    if (imagePosition != kImageOnly && !texture && !hasText && content.text.IsEmpty())
        size.y = GetLineHeight();
    // A 40 x 40 image beside 60 x 16 text with padding of 4 on each side gives 100 + 8 by 40 + 8,
    // so 108 x 48.
    size.x = fixedWidth != 0.0f ? fixedWidth : size.x + padding.left + padding.right;
    size.y = fixedHeight != 0.0f ? fixedHeight : size.y + padding.top + padding.bottom;
    return size;
}

float GUIStyle::CalcHeight(const GUIContent& content, float width) const
{
    if (fixedHeight != 0.0f)
        return fixedHeight;
    float imageHeight = 0.0f;
    if (imagePosition != kTextOnly)
        if (Texture* texture = ResolveGUITexture(content.image))
            imageHeight = float(texture->GetDataHeight());
    float textHeight = 0.0f;
    if (!content.text.IsEmpty() && imagePosition != kImageOnly)
    {
        GUIStyleText run;
        // The height of 1000 only bears on the scale of an image on the left. Unless that image is
        // very tall, only the width can shrink it, and the text wraps in what remains.
        if (LayOutText(Rectf(0, 0, width, 1000), content, ColorRGBA32(255, 255, 255, 255), run))
            textHeight = run.size.y;
    }
    float height = 0.0f;
    switch (imagePosition)
    {
    case kImageLeft: height = std::max(imageHeight, textHeight); break;
    case kImageAbove: height = imageHeight + textHeight; break;
    case kImageOnly: height = imageHeight; break;
    case kTextOnly: height = textHeight; break;
    default: break;
    }
    return height + padding.top + padding.bottom;
}

void GUIStyle::CalcMinMaxWidth(const GUIContent& content, float& minWidth, float& maxWidth) const
{
    if (fixedWidth != 0.0f)
    {
        minWidth = maxWidth = fixedWidth;
        return;
    }
    float textWidth = 0.0f;
    if (!content.text.IsEmpty() && imagePosition != kImageOnly)
    {
        // Font size and style only count with the style's own font.
        const bool ownFont = font.instanceID != 0 && PPtr<Font>(font.instanceID).Dereference() != nullptr;
        GUIStyleText run;
        if (LayOutGUIText(content.text, GetCurrentFont(), alignment, 0.0f, richText, ColorRGBA32(255, 255, 255, 255),
                          ownFont ? fontSize : 0, ownFont ? fontStyle : 0, run))
            textWidth = run.size.x;
    }
    maxWidth = textWidth;
    // A wrapping style may shrink to 32 pixels, or to its text if narrower: text 200 wide gives 32
    // to 200, text 20 wide gives 20 to 20.
    minWidth = wordWrap ? std::min(textWidth, 32.0f) : textWidth;
    if (imagePosition != kTextOnly)
        if (Texture* texture = ResolveGUITexture(content.image))
        {
            const float iw = float(texture->GetDataWidth());
            if (imagePosition == kImageOnly)
                minWidth = maxWidth = iw;
            else if (imagePosition == kImageAbove)
            {
                minWidth = std::max(minWidth, iw);
                maxWidth = std::max(maxWidth, iw);
            }
            else if (imagePosition == kImageLeft)
            {
                minWidth += iw;
                maxWidth += iw;
            }
        }
    minWidth += padding.left + padding.right;
    maxWidth += padding.left + padding.right;
}

float GUIStyle::GetLineHeight() const
{
    Font* current = GetCurrentFont();
    return current ? current->GetLineSpacing(fontSize) : 0.0f;
}

int GUIStyle::GetNumCharactersThatFitWithinWidth(const UTF16String& text, float width) const
{
    if (text.IsEmpty())
        return 0;
    Font* current = GetCurrentFont();
    if (!current)
        return 0;
    current->CacheFontForText(text.GetText(), text.GetLength(), 0, 0);
    const float available = width - padding.left - padding.right;
    float sum = 0.0f;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const float w = current->GetCharacterWidth(text[i], fontSize, fontStyle);
        // A character without a width ends the count with -1, so callers must test for it before
        // using the result as a length.
        if (w == 0.0f)
            return -1;
        sum += w;
        // The character that crosses the limit is not counted: widths of 10 in 25 pixels sum to
        // 10, 20, 30, so index 2 is returned and two characters fit.
        if (sum > available)
            return i;
    }
    return text.GetLength();
}

Vector2f GUIStyle::GetCursorPixelPosition(const GUIState& state, const Rectf& rect, const GUIContent& content,
                                          int index) const
{
    GUIStyleText run;
    if (!LayOutText(rect, content, GetMeasuringColor(state).ToColorRGBA32(), run))
        return Vector2f(0.0f, 0.0f);
    // GetCursorStringIndex subtracts the same two offsets. Change both together, or a point would
    // map to the wrong character.
    return GetGUITextCursorPosition(run, RemovePadding(rect), index) + contentOffset + clipOffset;
}

int GUIStyle::GetCursorStringIndex(const GUIState& state, const Rectf& rect, const GUIContent& content,
                                   Vector2f point) const
{
    GUIStyleText run;
    if (!LayOutText(rect, content, GetMeasuringColor(state).ToColorRGBA32(), run))
        return 0;
    return GetGUITextCursorIndex(run, RemovePadding(rect), point - contentOffset - clipOffset);
}

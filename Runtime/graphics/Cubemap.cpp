/*
 * Adds cube rules to the plain texture: checks on the face shape, a six-face upload, mipmaps per
 * face and smoothing of seams. The faces lie one after another in the pixel memory,
 * m_CompleteImageSize bytes apart, each with its own mip chain. FixupCubemapEdges does the seam
 * arithmetic on float faces, guided by tables of which corners and sides meet; SmoothEdges
 * converts each mip level to floats, calls it and writes the result back. Smoothing changes the
 * memory copy only, so an upload has to follow for the device to see it.
 */
#include "Runtime/graphics/Cubemap.h"

#include <algorithm>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/math/MathUtils.h"
#include "Runtime/graphics/ImageReference.h"
#include "Runtime/graphics/TextureFormat.h"
#include "Runtime/shaders/SavedPropertySheet.h"

namespace
{
// Cube corner of each face's corner texels (0,0), (s-1,0), (0,s-1), (s-1,s-1).
const int kFaceCorners[6][4] = {{7, 6, 5, 4}, {2, 3, 0, 1}, {2, 6, 3, 7}, {1, 5, 0, 4}, {3, 7, 1, 5}, {6, 2, 4, 0}};
// The side each (face, side) meets: {face, side}.
const int kSideNeighbour[6][4][2] = {
    {{4, 1}, {5, 0}, {2, 1}, {3, 1}}, {{5, 1}, {4, 0}, {2, 0}, {3, 0}}, {{1, 2}, {0, 2}, {5, 2}, {4, 2}},
    {{1, 3}, {0, 3}, {4, 3}, {5, 3}}, {{1, 1}, {0, 0}, {2, 3}, {3, 2}}, {{0, 1}, {1, 0}, {2, 2}, {3, 3}},
};
// The twelve cube edges, each once.
const int kCubeEdges[12][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1},
                               {1, 2}, {1, 3}, {4, 2}, {4, 3}, {5, 2}, {5, 3}};

// Texel index of position `along` on a side, `inward` texels into the face.
int SideTexel(int side, int size, int along, int inward)
{
    // Sides 0 and 1 are the first and last columns, where `along` counts rows; sides 2 and 3 are
    // the first and last rows, where it counts columns. With size 4, side 1, along 2 and inward 1
    // the index is 2 * 4 + (3 - 1) = 10.
    switch (side)
    {
    case 0: return along * size + inward;
    case 1: return along * size + (size - 1 - inward);
    case 2: return inward * size + along;
    default: return (size - 1 - inward) * size + along;
    }
}

// Bit 0 of the corner picks the last column and bit 1 the last row, the order kFaceCorners uses.
// At size 4 corner 2 is texel 12 and corner 3 is texel 15.
int CornerTexel(int corner, int size)
{
    const int x = (corner & 1) ? size - 1 : 0;
    const int y = (corner & 2) ? size - 1 : 0;
    return y * size + x;
}

// Modes 2 and 4 ease in and out: 0.25 becomes 0.15625, while 0.5 stays 0.5. The other modes return
// k unchanged.
float BlendWeight(int mode, float k)
{
    return (mode == 2 || mode == 4) ? 3.0f * k * k - 2.0f * k * k * k : k;
}
} // namespace

void FixupCubemapEdges(float* faces[6], int size, int channels, int mode, int width)
{
    if (mode == 0 || width == 0 || size < 1)
        return;
    // A 1 x 1 face is all corners and edges at once, so the six texels simply share one mean.
    if (size == 1)
    {
        for (int c = 0; c < channels; ++c)
        {
            float sum = 0.0f;
            for (int f = 0; f < 6; ++f)
                sum += faces[f][c];
            for (int f = 0; f < 6; ++f)
                faces[f][c] = sum / 6.0f;
        }
        return;
    }
    // Corners: the three texels of each cube corner take their mean.
    for (int cube = 0; cube < 8; ++cube)
    {
        // In kFaceCorners each cube corner occurs on exactly three faces, so found ends at 3 and
        // the factor 0.33333334 below gives the mean.
        float* texels[3];
        int found = 0;
        for (int f = 0; f < 6; ++f)
            for (int k = 0; k < 4; ++k)
                if (kFaceCorners[f][k] == cube && found < 3)
                    texels[found++] = faces[f] + CornerTexel(k, size) * channels;
        for (int c = 0; c < channels; ++c)
        {
            float sum = 0.0f;
            for (int i = 0; i < found; ++i)
                sum += texels[i][c];
            for (int i = 0; i < found; ++i)
                texels[i][c] = sum * 0.33333334f;
        }
    }
    // Edges: paired texels take their mean, then the inside blends towards it.
    const int n = std::min(size / 2, width);
    // One value per channel, allocated once and reused for each texel pair.
    std::vector<float> edgeA(channels), edgeB(channels), mean(channels);
    for (const auto& edge : kCubeEdges)
    {
        const int faceA = edge[0], sideA = edge[1];
        const int faceB = kSideNeighbour[faceA][sideA][0], sideB = kSideNeighbour[faceA][sideA][1];
        // The two sides may count in opposite directions along the shared edge. Equal sides, or
        // sides adding up to 3, run against each other: at size 8 texel 1 then meets texel 6.
        const bool reverse = sideA == sideB || sideA + sideB == 3;
        // Leaves out both end texels, which the corner pass has already settled; at size 2 nothing
        // is left to do.
        for (int i = 1; i <= size - 2; ++i)
        {
            const int j = reverse ? size - 1 - i : i;
            float* a = faces[faceA] + SideTexel(sideA, size, i, 0) * channels;
            float* b = faces[faceB] + SideTexel(sideB, size, j, 0) * channels;
            for (int c = 0; c < channels; ++c)
            {
                // The old edge values are kept because modes 1 and 2 need the difference from the
                // mean after the edge itself is overwritten.
                edgeA[c] = a[c];
                edgeB[c] = b[c];
                mean[c] = (a[c] + b[c]) * 0.5f;
                a[c] = b[c] = mean[c];
            }
            // n is capped at half the face so that blends from opposite sides do not cross. A
            // width of 1 evens out just the edge texels.
            if (n <= 1)
                continue;
            for (int d = 1; d < n; ++d)
            {
                // The weight falls with the distance from the edge: with n = 4 it is 0.75, 0.5 and
                // 0.25 for d = 1 to 3, before any easing.
                const float k = BlendWeight(mode, float(n - d) / float(n));
                float* ia = faces[faceA] + SideTexel(sideA, size, i, d) * channels;
                float* ib = faces[faceB] + SideTexel(sideB, size, j, d) * channels;
                for (int c = 0; c < channels; ++c)
                {
                    if (mode <= 2)
                    {
                        // Shifts the texel by a share of the edge's own correction, which keeps
                        // the detail inside. An edge going from 1.0 to 0.6 lowers a texel with k =
                        // 0.5 by 0.2, whatever its value.
                        ia[c] -= k * (edgeA[c] - mean[c]);
                        ib[c] -= k * (edgeB[c] - mean[c]);
                    }
                    else
                    {
                        // Pulls the texel itself towards the mean, which flattens detail: 0.8 with
                        // a mean of 0.6 and k = 0.5 becomes 0.7.
                        ia[c] -= k * (ia[c] - mean[c]);
                        ib[c] -= k * (ib[c] - mean[c]);
                    }
                }
            }
        }
    }
}

Cubemap::Cubemap(MemoryLabel label, ObjectCreationMode mode) : Texture2D(label, mode), m_SourceTextures(6)
{
}

Cubemap::~Cubemap()
{
    m_SourceTextures.clear();
}

// The unnamed image count is ignored and 6 is passed on. Both checks come before the base call, so
// a refused size such as 256 x 128 leaves the texture as it was.
bool Cubemap::InitTexture(int width, int height, TextureFormat format, uint32_t flags, int, intptr_t nativeTexture)
{
    if (width <= 0 || height <= 0 || !::IsPowerOfTwo(uint32_t(width)) || !::IsPowerOfTwo(uint32_t(height)))
    {
        ErrorStringWithID("Texture has non-power of two size", GetInstanceID());
        return false;
    }
    if (width != height)
    {
        ErrorStringWithID("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    return Texture2D::InitTexture(width, height, format, flags, 6, nativeTexture);
}

void Cubemap::UploadTexture(bool forceFullUpload)
{
    if (m_TexData == nullptr)
    {
        ErrorStringWithID("No Texture memory available to upload", GetInstanceID());
        return;
    }
    if (GetGLWidth() != GetGLHeight() || m_ImageCount != 6)
        ErrorStringWithID("GetGLWidth() != GetGLHeight() || m_ImageCount != 6", GetInstanceID());
    if (IsGfxDevice())
    {
        const int colorSpace = GetActiveColorSpace() == kLinearColorSpace ? m_ColorSpace : 0;
        // The first upload sets the flag even when the caller does not force it.
        const uint32_t uploadFlags = (forceFullUpload || !m_TextureUploaded) ? 1u : 0u;
        GetGfxDevice().UploadTextureCube(m_TexID, m_TexData, m_CompleteImageSize * 6, m_CompleteImageSize, GetGLWidth(),
                                         m_TextureFormat, CountMipmaps(), uploadFlags, colorSpace);
    }
    RecordTextureID(m_TexID, this);
    // Set before ApplySettings so that clamping takes effect whatever wrap mode was stored.
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    ApplySettings();
    m_TextureUploaded = true;
    // The pixel memory may go only now, after the upload has read it.
    if (!m_IsReadable)
    {
        FreePixelData();
        m_CompleteImageSize = 0;
    }
}

void Cubemap::RebuildMipmaps()
{
    if (m_TexData == nullptr || !m_MipMap)
        return;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        ErrorStringWithID("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    if (m_ImageCount != 6)
    {
        ErrorStringWithID("Cubemap must have 6 faces", GetInstanceID());
        return;
    }
    // Each face gets its own chain, so no filtering crosses from one face into the next.
    for (int i = 0; i < 6; ++i)
        CreateMipMaps(m_TexData + size_t(i) * m_CompleteImageSize, m_Width, m_Height, 1, m_TextureFormat);
}

// Does nothing for a texture without mipmaps. The width is the same number of texels at each
// level, so it covers a larger share of the small ones until the cap of half a face applies.
void Cubemap::SmoothEdges(int width)
{
    if (m_TexData == nullptr || !m_MipMap || m_ImageCount != 6)
        return;
    const int levels = CountMipmaps();
    std::vector<float> buffers[6];
    // Sized for the largest level and reused; smaller levels pack their rows at the start using
    // their own size.
    for (auto& b : buffers)
        b.resize(size_t(m_Width) * m_Width * 4);
    int size = m_Width;
    for (int level = 0; level < levels; ++level, size = std::max(size / 2, 1))
    {
        ImageRef refs[6];
        // The six references are fetched before any texel of this level changes, so a failure
        // leaves the level whole; levels already smoothed stay changed.
        for (int f = 0; f < 6; ++f)
            if (!GetImageRef(f, level, &refs[f]))
            {
                ErrorStringWithID("Can't draw into cubemap", GetInstanceID());
                return;
            }
        float* faces[6];
        for (int f = 0; f < 6; ++f)
        {
            faces[f] = buffers[f].data();
            const ImageRef& r = refs[f];
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                {
                    const ColorRGBA32 c =
                        GetImagePixel(r.GetImageData(), r.GetWidth(), r.GetHeight(), r.GetFormat(), true, x, y);
                    float* t = faces[f] + (y * size + x) * 4;
                    t[0] = c.r / 255.0f, t[1] = c.g / 255.0f, t[2] = c.b / 255.0f, t[3] = c.a / 255.0f;
                }
        }
        // Four channels, so alpha is blended too, and mode 4, the eased pull of each texel towards
        // the mean.
        FixupCubemapEdges(faces, size, 4, 4, width);
        for (int f = 0; f < 6; ++f)
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                {
                    const float* t = faces[f] + (y * size + x) * 4;
                    SetImagePixel(refs[f], x, y, true, ColorRGBAf(t[0], t[1], t[2], t[3]));
                }
    }
}

// The static flag makes repeated calls do nothing, so any start-up path may call this.
void RegisterCubemapClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    EnsureCubemapTransferRegistered();
    RegisterClassCallbacks(
        kClassCubemap, [] { RegisterObjectClass<Cubemap>(); }, nullptr, nullptr, nullptr);
}

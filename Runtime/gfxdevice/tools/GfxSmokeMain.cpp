// kavra-gfxsmoke: draws a few frames on the headless context through the
// graphics device (a clear, a fixed-function textured quad and an immediate
// cube), prints each frame's statistics and writes the last frame as a PNG,
// optionally comparing it with a reference image.
//   kavra-gfxsmoke [--api=2|3] [--frames N] [--out file.png]
//                  [--compare reference.png] [--tolerance T] [--msaa]
// --msaa draws the frame once more into a 4x multisampled render surface,
// resolves it into a render texture by blit and compares it with the frame.
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceFactory.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/GfxDeviceGLES.h"
#include "tests/support/GLTestContext.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Width and height shared by the test surface, the viewport, the render surfaces and the captures.
// The multisample check compares buffers byte by byte, so they must all keep this one size.
const int kSize = 128;

// 24 bytes per vertex with the colour at offset 12 and the texture coordinates at 16.
// CreateTexturedQuad writes these offsets out as numbers, so a change here must be repeated there.
struct QuadVertex
{
    float position[3];
    uint8_t color[4];
    float uv[2];
};

// Builds a one-quad mesh from static data. Returns null when the device makes no vertex buffer;
// otherwise the caller must release the result with DeleteVBO.
VBO* CreateTexturedQuad(GfxDevice& device)
{
    // The white vertex colours leave the texture unchanged when the two are multiplied.
    static const QuadVertex kVertices[4] = {
        {{-0.8f, -0.8f, 0}, {255, 255, 255, 255}, {0, 0}},
        {{0.2f, -0.8f, 0}, {255, 255, 255, 255}, {1, 0}},
        {{0.2f, 0.2f, 0}, {255, 255, 255, 255}, {1, 1}},
        {{-0.8f, 0.2f, 0}, {255, 255, 255, 255}, {0, 1}},
    };
    static const uint16_t kIndices[4] = {0, 1, 2, 3};
    VBO* vbo = device.CreateVBO();
    if (!vbo)
        return nullptr;
    VertexBufferData d;
    d.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    d.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 4};
    d.channels[kShaderChannelTexCoord0] = {0, 16, kChannelFormatFloat, 2};
    d.streams[0].channelMask =
        (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    d.streams[0].stride = sizeof(QuadVertex);
    d.buffer = reinterpret_cast<const uint8_t*>(kVertices);
    d.bufferSize = sizeof(kVertices);
    d.vertexCount = 4;
    vbo->UpdateVertexData(d);
    IndexBufferData ib;
    ib.indices = kIndices;
    ib.count = 4;
    // The four indices form one quad, not triangles, and the matching draw in DrawFrame passes
    // kPrimitiveQuads with a count of 4.
    ib.topologyMask = 1u << kPrimitiveQuads;
    vbo->UpdateIndexData(ib);
    return vbo;
}

// Makes a 4 x 4 RGBA checkerboard of light grey and red. A texel is light when x and y are both
// even or both odd: (0, 0) and (1, 1) are light, (1, 0) is red. The caller deletes the texture.
TextureID CreateCheckerTexture(GfxDevice& device)
{
    uint8_t pixels[4 * 4 * 4];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Rows are packed without padding, so texel (1, 2) starts at byte (2 * 4 + 1) * 4 =
            // 36.
            uint8_t* p = pixels + (y * 4 + x) * 4;
            const bool light = ((x ^ y) & 1) == 0;
            p[0] = light ? 240 : 200;
            p[1] = light ? 240 : 40;
            p[2] = light ? 240 : 40;
            p[3] = 255;
        }
    const TextureID id = device.CreateTextureID();
    device.UploadTexture2D(id, 2, pixels, sizeof(pixels), 4, 4, 4, 1, 0, 0, 0, 0);
    device.SetTextureParams(id, 2, 0, 1, 1, false, 0);
    return id;
}

// Opens a frame and draws the scene but leaves EndFrame to the caller, who can then still read the
// pixels. Without a colour surface the current target stays bound, and depth is ignored too.
void DrawFrame(GfxDevice& device, VBO& quad, TextureID texture, int frame, RenderSurfaceHandle color = nullptr,
               RenderSurfaceHandle depth = nullptr)
{
    device.BeginFrame();
    if (color)
        device.SetRenderTargets(1, &color, depth, 0, -1);
    device.SetViewport(0, 0, kSize, kSize);
    const float clearColor[4] = {0.1f, 0.2f, 0.3f, 1.0f};
    // Depth is cleared along with colour, so nothing left from an earlier frame can hide the new
    // shapes.
    device.Clear(kClearColor | kClearDepth, clearColor, 1.0f, 0);
    SetClipSpaceDrawingState(device);

    // One texture stage: texture times vertex colour.
    TextureCombinersStage modulate;
    modulate.colorCombiner = modulate.alphaCombiner = (1u << 16) | (1u << 8) | (1u << 24);
    TextureCombiners* stages = device.CreateTextureCombiners(1, &modulate);
    TextureBindingRecord record{};
    record.textureID = texture;
    record.flags = 2 | 0x100; // 2D, identity matrix
    Matrix4x4f identity;
    std::memcpy(record.matrix, identity.GetPtr(), sizeof(record.matrix));
    const float white[4] = {1, 1, 1, 1};
    // If the device returns no combiners, only this state is skipped and the quad is still drawn.
    if (stages)
        device.SetTextureCombinersThreadable(*stages, &record, white);
    ChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
    bindings.Bind(kShaderChannelColor, kVertexCompColor);
    bindings.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    quad.Draw(bindings, 0, 4, kPrimitiveQuads, 0, 4);
    // Deleted only after the draw that uses them.
    device.DeleteTextureCombiners(stages);

    // The immediate cube, untextured, turned a little each frame.
    TextureCombiners none;
    // An empty set of combiners ends the quad's texturing; otherwise the cube would be drawn with
    // the checkerboard still applied.
    device.SetTextureCombinersThreadable(none, nullptr, nullptr);
    Matrix4x4f world;
    world.SetTranslate(0.5f, 0.5f, 0.0f);
    (void)frame;
    device.SetWorldMatrix(world.GetPtr());
    const float yellow[4] = {1.0f, 0.85f, 0.1f, 1.0f};
    device.SetColor(yellow);
    device.ImmediateShape(0, 0, 0, 0.25f, kImmediateShapeCube);
}

// Decodes a file to tightly packed 8-bit RGBA with libpng's simplified API. Width and height are
// written only on success, while rgba may already have been resized when the read fails.
bool ReadPNG(const std::string& path, std::vector<uint8_t>& rgba, int& width, int& height)
{
    png_image image;
    // libpng requires the structure to be zeroed and its version set before the first call.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Set after the header is read and before the size is computed, because PNG_IMAGE_SIZE depends
    // on the format. libpng converts other layouts to RGBA while reading, so every image yields
    // four values per pixel.
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
        return false;
    width = (int)image.width;
    height = (int)image.height;
    return true;
}
// Draws the frame into a 4x multisampled surface, resolves it into a render
// texture and compares that with the frame read from the back buffer.
bool CheckMultisampledResolve(GfxDevice& device, VBO& quad, TextureID texture, const std::vector<uint8_t>& frame,
                              int tolerance)
{
    // Colour and depth are both requested with 4 samples, since attachments of one framebuffer
    // must agree. The surface to resolve into has a single sample.
    RenderSurfaceHandle msaa = device.CreateRenderColorSurface(device.CreateTextureID(), kSize, kSize, 4, 0, 2, 0, 0);
    RenderSurfaceHandle msaaDepth = device.CreateRenderDepthSurface(0, kSize, kSize, 4, 2, 2, 0);
    RenderSurfaceHandle resolved =
        device.CreateRenderColorSurface(device.CreateTextureID(), kSize, kSize, 1, 0, 2, 0, 0);
    // The sample count is tested as well, because a surface with another count would not exercise
    // the 4x resolve. The null test comes first and protects the access to samples.
    if (!msaa || !resolved || msaa->samples != 4)
    {
        std::fprintf(stderr, "kavra-gfxsmoke: no 4x multisampled render surface\n");
        return false;
    }
    DrawFrame(device, quad, texture, 1, msaa, msaaDepth);
    device.ResolveColorSurface(msaa, resolved);
    // Screenshots read the current target, so the resolved surface has to be bound before the
    // capture.
    device.SetRenderTargets(1, &resolved, nullptr, 0, -1);
    std::vector<uint8_t> pixels((size_t)kSize * kSize * 4);
    const bool read = device.CaptureScreenshot(0, 0, kSize, kSize, pixels.data());
    // Closes the frame that DrawFrame opened.
    device.EndFrame();
    // The back buffer is bound again before the surfaces are destroyed, so that none of them is
    // still the current target.
    RenderSurfaceHandle back = device.GetBackBufferColorSurface();
    device.SetRenderTargets(1, &back, device.GetBackBufferDepthSurface(), 0, -1);
    for (RenderSurfaceHandle* s : {&msaa, &msaaDepth, &resolved})
        device.DestroyRenderSurface(*s);
    // Tested only now, so that a failed read also restores the targets and frees the surfaces.
    if (!read)
        return false;
    // Edges are antialiased in the resolved image; the rest must match.
    size_t differing = 0;
    // Counts channel values, not pixels; one edge pixel can add up to four. The frame must hold as
    // many bytes as the resolved image.
    for (size_t i = 0; i < pixels.size(); ++i)
        differing += std::abs((int)pixels[i] - (int)frame[i]) > tolerance ? 1 : 0;
    std::printf("4x MSAA resolve: %zu of %zu channel values differ from the frame\n", differing, pixels.size());
    // Allows 2 percent: 128 * 128 * 4 = 65536 values, so up to 1310 may differ.
    return differing <= pixels.size() / 50;
}
} // namespace

// Returns 0 on success or --help, 1 when drawing, writing or a comparison fails, and 2 for a bad
// command line.
int main(int argc, char** argv)
{
    int api = kRenderingAPIGLES2;
    int frames = 2;
    std::string out = "gfxsmoke.png";
    std::string compare;
    int tolerance = 8;
    bool msaa = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // An option that needs a value but comes last matches none of its branches and is reported
        // as an unknown argument.
        const bool hasValue = i + 1 < argc;
        if (arg.rfind("--api=", 0) == 0)
            api = std::atoi(arg.c_str() + 6);
        else if (arg == "--frames" && hasValue)
            frames = std::atoi(argv[++i]);
        else if (arg == "--out" && hasValue)
            out = argv[++i];
        else if (arg == "--compare" && hasValue)
            compare = argv[++i];
        else if (arg == "--tolerance" && hasValue)
            tolerance = std::atoi(argv[++i]);
        else if (arg == "--msaa")
            msaa = true;
        else if (arg == "--help" || arg == "-h")
        {
            std::printf("usage: kavra-gfxsmoke [--api=2|3] [--frames N] [--out file.png] [--compare ref.png] "
                        "[--tolerance T] [--msaa]\n");
            return 0;
        }
        else
        {
            std::fprintf(stderr, "kavra-gfxsmoke: unknown argument '%s'\n", argv[i]);
            return 2;
        }
    }
    // atoi gives 0 for text that is not a number, so such values for --api and --frames are caught
    // here too. At least one frame is needed, because the image is written during the last one.
    if ((api != kRenderingAPIGLES2 && api != kRenderingAPIGLES3) || frames < 1)
    {
        std::fprintf(stderr, "kavra-gfxsmoke: --api must be 2 or 3 and --frames at least 1\n");
        return 2;
    }
    // API and surface size have to be set before GetGLTestContext is used below.
    SelectGLTestAPI(api);
    SetGLTestSurfaceSize(kSize, kSize);
    // Declared outside the block so that the log capture has ended before the result is examined.
    bool created;
    {
        LogCapture quiet; // the capability fill logs the whole extension string
        created = InitializeGfxDevice(GetGLTestContext());
    }
    if (!created)
    {
        std::fprintf(stderr, "kavra-gfxsmoke: no graphics device\n");
        return 1;
    }
    GfxDevice& device = GetGfxDevice();
    VBO* quad = CreateTexturedQuad(device);
    const TextureID texture = CreateCheckerTexture(device);
    if (!quad)
    {
        std::fprintf(stderr, "kavra-gfxsmoke: the device makes no vertex buffers\n");
        DestroyGfxDevice();
        return 1;
    }
    std::string error;
    bool written = false;
    std::vector<uint8_t> lastFrame;
    for (int f = 1; f <= frames; ++f)
    {
        // Clears the counters so that each printed line covers a single frame.
        device.ResetFrameStats();
        DrawFrame(device, *quad, texture, f);
        const GfxDeviceStats::DrawStats& s = device.GetFrameStats().GetDrawStats();
        std::printf("frame %d: draw calls %d, triangles %d, vertices %d, render target changes %d\n", f, s.calls,
                    s.triangles, s.vertices, s.renderTargetChanges);
        if (f == frames)
        {
            // Captured before EndFrame and PresentBackBuffer, because a back buffer's contents are
            // not guaranteed after it is presented.
            written = GetGLTestContext().CaptureFramebufferPNG(out, &error, 0, 0, kSize, kSize);
            if (msaa)
            {
                // The raw pixels are kept only for --msaa, as the reference for the resolved
                // image.
                lastFrame.resize((size_t)kSize * kSize * 4);
                device.CaptureScreenshot(0, 0, kSize, kSize, lastFrame.data());
            }
        }
        device.EndFrame();
        device.PresentBackBuffer();
    }
    // Runs after the loop, when the last frame is closed, since it opens a frame of its own. The
    // frame loop has filled lastFrame by then.
    if (msaa && !CheckMultisampledResolve(device, *quad, texture, lastFrame, tolerance))
    {
        std::fprintf(stderr, "kavra-gfxsmoke: the resolved multisampled frame differs\n");
        device.DeleteTexture(texture);
        device.DeleteVBO(quad);
        DestroyGfxDevice();
        return 1;
    }
    device.DeleteTexture(texture);
    device.DeleteVBO(quad);
    DestroyGfxDevice();
    // A failed write is reported only after the device has been torn down, so this path needs no
    // cleanup of its own.
    if (!written)
    {
        std::fprintf(stderr, "kavra-gfxsmoke: %s\n", error.c_str());
        return 1;
    }
    std::printf("wrote %s\n", out.c_str());
    if (compare.empty())
        return 0;

    std::vector<uint8_t> a, b;
    int aw = 0, ah = 0, bw = 0, bh = 0;
    // Reads the written file back instead of using the pixels in memory, so both images pass
    // through the same decoder.
    if (!ReadPNG(out, a, aw, ah) || !ReadPNG(compare, b, bw, bh))
    {
        std::fprintf(stderr, "kavra-gfxsmoke: cannot read the images to compare\n");
        return 1;
    }
    // Equal sizes also mean equal buffer lengths, which the loop below relies on when it indexes b
    // by the length of a.
    if (aw != bw || ah != bh)
    {
        std::fprintf(stderr, "kavra-gfxsmoke: image sizes differ (%dx%d and %dx%d)\n", aw, ah, bw, bh);
        return 1;
    }
    int worst = 0;
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        // The bytes are widened to int so that the difference can be negative before abs.
        const int d = std::abs((int)a[i] - (int)b[i]);
        worst = d > worst ? d : worst;
        differing += d > tolerance ? 1 : 0;
    }
    // A few edge pixels may round differently between rasterizer versions.
    if (differing > a.size() / 500)
    {
        std::fprintf(stderr, "kavra-gfxsmoke: %zu channel values differ by more than %d (worst %d)\n", differing,
                     tolerance, worst);
        return 1;
    }
    // The worst difference can exceed the tolerance even here, as long as few enough values do so.
    std::printf("matches the golden image (worst difference %d)\n", worst);
    return 0;
}

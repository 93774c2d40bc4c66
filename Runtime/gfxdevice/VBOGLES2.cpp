/*
 * Feeds vertex and index data to OpenGL ES 2.0 and issues the draws, either from GL buffers or
 * straight from client memory. GLES2VBO holds mesh data that is uploaded and then drawn
 * repeatedly, while DynamicGLES2VBO lends out a chunk, takes it back and draws it, in that order.
 * Both fill a VertexChannelPointers and hand it to SetupVertexDeclarationGLES2, which compares the
 * wanted attribute arrays with the shared mask g_EnabledAttribs. Buffers must be bound before that
 * step, because glVertexAttribPointer captures the current GL_ARRAY_BUFFER binding and reads its
 * pointer argument as an offset or an address accordingly.
 */
#include "Runtime/gfxdevice/VBOGLES2.h"

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/TimeUtilities.h"
#include "Runtime/gfxdevice/GLESEntryPoints.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/GfxDeviceGLES.h"

#include <algorithm>
#include <cstring>

namespace
{
// Shadow of GL's own enable state, used to skip redundant calls. Code that enables or disables an
// array without updating it makes later draws skip calls they need.
uint32_t g_EnabledAttribs = 0;

// Builds the identifier under which a GL buffer is tracked; it points to no memory. Name 5, for
// example, becomes 0xC0000005.
const void* BufferKey(GLuint name)
{
    return reinterpret_cast<const void*>((uintptr_t)(name | 0xC0000000u));
}

void RegisterBuffer(GLuint name, size_t size)
{
    // glBufferData on an existing name replaces its store, so the old record goes first; otherwise
    // one buffer would be counted twice.
    UnregisterAllocation(BufferKey(name), __FILE__, __LINE__);
    RegisterAllocation(BufferKey(name), size, nullptr, __FILE__, __LINE__);
}

// Takes the name by reference and zeroes it, so a repeated call does nothing and the zero tells
// other methods that no buffer exists.
void DeleteBuffer(GLuint& name)
{
    if (!name)
        return;
    UnregisterAllocation(BufferKey(name), __FILE__, __LINE__);
    glDeleteBuffers(1, &name);
    name = 0;
}

bool IsThreadedRendering()
{
    return GetGfxThreadingMode() != 0;
}

// The cast is unchecked, so this may be called only while the real device is a GLES device.
GfxDeviceGLES& DeviceGLES()
{
    return static_cast<GfxDeviceGLES&>(GetRealGfxDevice());
}

// Channel feeding the target, per the natural wiring of missing channels.
const int kTargetOfChannel[kShaderChannelCount] = {kVertexCompVertex,        kVertexCompNormal,
                                                   kVertexCompColor,         kVertexCompTexCoord0,
                                                   kVertexCompTexCoord0 + 1, kVertexCompTexCoord0 + 2};

// Fixed attribute numbering: 0 position, 1 colour, 2 normal, then texture coordinates from 3, so
// kVertexCompTexCoord0 + 2 lands on 5. The tex-gen code below relies on the same base of 3. An
// unknown target gives -1, which callers must skip.
int LocationOfTarget(int target)
{
    if (target == kVertexCompVertex)
        return 0;
    if (target == kVertexCompColor)
        return 1;
    if (target == kVertexCompNormal)
        return 2;
    if (target >= kVertexCompTexCoord0 && target <= kVertexCompTexCoord7)
        return 3 + target - kVertexCompTexCoord0;
    return -1;
}

// Records the location in the caller's mask but leaves g_EnabledAttribs alone; the caller stores
// the finished mask once all locations are known.
void EnableAttrib(int location, uint32_t& mask)
{
    if (!(g_EnabledAttribs & (1u << location)))
        glEnableVertexAttribArray((GLuint)location);
    mask |= 1u << location;
}

void PointAttrib(int location, const VertexChannelPointers& ch, int channel, bool forceNormalize)
{
    const GLenum type = ch.types[channel];
    // Colours are always normalized, so a byte of 255 reaches the shader as 1.0, and positions
    // never are. Other attributes are normalized when stored as signed bytes (127 becomes 1.0) or
    // when the caller forces it.
    const bool normalized = location == 1 || (location != 0 && (type == GL_BYTE || forceNormalize));
    glVertexAttribPointer((GLuint)location, ch.components[channel], type, normalized ? GL_TRUE : GL_FALSE,
                          ch.strides[channel], ch.pointers[channel]);
}
} // namespace

// Disables every location without consulting the cached mask, which brings GL and the mask back
// into agreement even if they had drifted apart.
void DisableAllVertexAttribArraysGLES2()
{
    // The mask has 32 bits, so higher locations cannot be tracked; a negative capability value
    // counts as zero.
    const int count = std::min(std::max(gGraphicsCaps.maxVertexAttributes, 0), 32);
    for (int i = 0; i < count; ++i)
        glDisableVertexAttribArray((GLuint)i);
    g_EnabledAttribs = 0;
}

uint32_t GetEnabledVertexAttribMaskGLES2()
{
    return g_EnabledAttribs;
}

GfxDeviceGLES& PrepareDynamicChunkDrawGLES(int renderMode, uint32_t channelMask)
{
    // Quads and both indexed triangle modes keep this default, since quads are drawn as triangles
    // through an index table.
    int topology = kPrimitiveTriangles;
    if (renderMode == kDrawTriangleStrip || renderMode == kDrawIndexedTriangleStrip)
        topology = kPrimitiveTriangleStrip;
    else if (renderMode == kDrawIndexedLines)
        topology = kPrimitiveLines;
    else if (renderMode == kDrawIndexedPoints)
        topology = kPrimitivePoints;
    GfxDeviceGLES& device = DeviceGLES();
    device.SetTopologyForPrograms(topology);
    device.SetVertexColorsFromChannel((channelMask & (1u << kShaderChannelColor)) != 0);
    device.PrepareDrawState();
    return device;
}

// Issues the draw call matching the render mode. Index data is passed as a client pointer, so
// except for quads the caller must have bound element buffer 0. An unknown mode draws nothing but
// is still counted as a draw call with no primitives.
void DrawDynamicChunkGLES(int renderMode, int vertices, int indices, const void* indexData, int quadIndexCount)
{
    int primitives = 0;
    const uint64_t start = GetTicks();
    switch (renderMode)
    {
    case kDrawTriangleStrip:
        glDrawArrays(GL_TRIANGLE_STRIP, 0, vertices);
        primitives = vertices - 2;
        break;
    case kDrawQuads:
        // The null pointer means offset 0 in the bound element buffer.
        glDrawElements(GL_TRIANGLES, quadIndexCount, GL_UNSIGNED_SHORT, nullptr);
        // Four vertices make two triangles, so 8 vertices count as 4 primitives.
        primitives = vertices / 2;
        break;
    case kDrawIndexedTriangleStrip:
        glDrawElements(GL_TRIANGLE_STRIP, indices, GL_UNSIGNED_SHORT, indexData);
        primitives = indices - 2;
        break;
    case kDrawIndexedLines:
        glDrawElements(GL_LINES, indices, GL_UNSIGNED_SHORT, indexData);
        primitives = indices / 2;
        break;
    case kDrawIndexedPoints:
        glDrawElements(GL_POINTS, indices, GL_UNSIGNED_SHORT, indexData);
        primitives = indices;
        break;
    case kDrawIndexedTriangles:
    case kDrawIndexedTriangles2:
        glDrawElements(GL_TRIANGLES, indices, GL_UNSIGNED_SHORT, indexData);
        primitives = indices / 3;
        break;
    default: break;
    }
    const uint64_t ticks = GetTicks() - start;
    GfxDeviceStats& stats = GetRealGfxDevice().GetFrameStats();
    // A strip of one vertex would give 1 - 2 = -1 primitives, hence the clamp.
    stats.AddDrawCall(std::max(primitives, 0), vertices);
    stats.GetDrawStats().drawTime += (int64_t)ticks;
}

void ApplyVertexAttribMaskGLES(uint32_t mask)
{
    // XOR leaves just the locations whose state differs. With 0b0011 enabled and 0b0110 wanted,
    // changed is 0b0101: location 2 is enabled, location 0 disabled and location 1 left alone.
    const uint32_t changed = g_EnabledAttribs ^ mask;
    for (int location = 0; location < 32; ++location)
        if (changed & (1u << location))
        {
            if (mask & (1u << location))
                glEnableVertexAttribArray((GLuint)location);
            else
                glDisableVertexAttribArray((GLuint)location);
        }
    g_EnabledAttribs = mask;
}

GLenum GLModeOfTopology(int topology)
{
    switch (topology)
    {
    case kPrimitiveTriangleStrip: return GL_TRIANGLE_STRIP;
    case kPrimitiveLines: return GL_LINES;
    case kPrimitiveLineStrip: return GL_LINE_STRIP;
    case kPrimitivePoints: return GL_POINTS;
    // Quads end up here too, because their indices have been expanded to triangles before the
    // draw.
    default: return GL_TRIANGLES;
    }
}

void AddDrawStatsGLES2(int topology, int count, int vertexCount, uint64_t drawTicks)
{
    GfxDeviceStats& stats = GetRealGfxDevice().GetFrameStats();
    stats.AddDrawCall(PrimitiveCountForTopology(topology, count), vertexCount);
    stats.GetDrawStats().drawTime += (int64_t)drawTicks;
}

// Works in three passes: bind what the bindings ask for, let texture coordinate generation
// override some of it, then disable what is left over. The GL_ARRAY_BUFFER binding must already
// match the pointers in ch.
void SetupVertexDeclarationGLES2(const ChannelBindings& bindings, const VertexChannelPointers& ch,
                                 uint32_t missingChannels)
{
    // A channel the vertex data lacks takes its natural target out of the set, so no array is
    // enabled for it.
    uint32_t targets = bindings.targetMask;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (missingChannels & (1u << c))
            targets &= ~(1u << kTargetOfChannel[c]);

    uint32_t newMask = 0;
    static const int kOrder[] = {kVertexCompVertex, kVertexCompColor, kVertexCompNormal, 5, 6, 7, 8, 9, 10, 11, 12};
    for (int target : kOrder)
    {
        const int location = LocationOfTarget(target);
        // Skips targets with no location and locations beyond what the hardware offers.
        if (location < 0 || location >= gGraphicsCaps.maxVertexAttributes)
            continue;
        const int channel = bindings.GetSourceForTarget(target);
        if ((targets & (1u << target)) && channel >= 0 && channel < kShaderChannelCount)
        {
            EnableAttrib(location, newMask);
            PointAttrib(location, ch, channel, false);
        }
    }

    GfxDevice& device = GetRealGfxDevice();
    // Tex-gen units read positions through their texture coordinate slot: unit 1 gets them at
    // location 4. This runs after the loop above because the last glVertexAttribPointer call for a
    // location wins.
    if (device.HasAnyTexGen() && (bindings.sourceMask & (1u << kShaderChannelVertex)))
        for (int u = 0; u < gGraphicsCaps.maxTextureUnits && 3 + u < gGraphicsCaps.maxVertexAttributes; ++u)
            if (device.IsUnitTexGenEnabled(u))
            {
                EnableAttrib(3 + u, newMask);
                PointAttrib(3 + u, ch, kShaderChannelVertex, false);
            }
    // Cube tex-gen needs normals instead, and coming last it also replaces positions set for the
    // same unit.
    if (device.HasAnyCubeTexGen() && (bindings.sourceMask & (1u << kShaderChannelNormal)))
        for (int u = 0; u < gGraphicsCaps.maxTextureUnits && 3 + u < gGraphicsCaps.maxVertexAttributes; ++u)
            if (device.IsUnitTexGenCube(u))
            {
                EnableAttrib(3 + u, newMask);
                PointAttrib(3 + u, ch, kShaderChannelNormal, false);
            }

    // An array left enabled from an earlier draw would still be fetched through its old pointer.
    // With 0b1011 enabled and 0b0011 wanted, location 3 is switched off.
    const uint32_t toDisable = g_EnabledAttribs & ~newMask;
    for (int location = 0; location < 32; ++location)
        if (toDisable & (1u << location))
            glDisableVertexAttribArray((GLuint)location);
    g_EnabledAttribs = newMask;
}

// GLES2VBO

GLES2VBO::GLES2VBO() = default;

GLES2VBO::~GLES2VBO()
{
    // A virtual call in a destructor resolves to this class's version, so an override in a derived
    // class does not run here.
    Cleanup();
    FreeOwnIndices();
}

// Frees just the private quad copy; m_SourceIndices belongs to whoever supplied it and is not
// touched.
void GLES2VBO::FreeOwnIndices()
{
    if (m_OwnIndices)
        FreeWithLabel(m_OwnIndices, kMemVertexData);
    m_OwnIndices = nullptr;
    m_OwnIndexCount = 0;
}

void GLES2VBO::Cleanup()
{
    // The second name is checked as well as the stream mode, because the modes may have changed
    // since the three buffers were created. DeleteBuffer ignores names that are zero.
    const int count = HasStreamWithMode(kStreamModeDynamic) || m_VertexBuffers[1] ? 3 : 1;
    for (int i = 0; i < count; ++i)
        DeleteBuffer(m_VertexBuffers[i]);
    DeleteBuffer(m_IndexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void GLES2VBO::UpdateVertexData(const VertexBufferData& data)
{
    // Must be read before BufferAllVertexData repacks the streams, as the comparison below needs
    // the previous size.
    const int oldSize = m_UsedSize;
    BufferAllVertexData(data);
    std::memcpy(m_Streams, data.streams, sizeof(m_Streams));
    std::memcpy(m_Channels, data.channels, sizeof(m_Channels));
    // A new store is allocated only when the data grew or no buffer exists. Shrinking from 4000 to
    // 3000 bytes overwrites the front of the existing store.
    UpdateVertexBuffers(m_UsedSize > oldSize || m_VertexBuffers[0] == 0);
}

// Chooses between client memory and GL buffers, then uploads the packed copy. Dynamic data gets
// three identical buffers, which MapVertexStream rotates through so that a write need not hit the
// buffer used by the latest draws.
void GLES2VBO::UpdateVertexBuffers(bool respecify)
{
    const bool dynamic = HasStreamWithMode(kStreamModeDynamic);
    const int count = dynamic ? 3 : 1;
    // Going from static to dynamic adds two buffers and changes the usage hint, so the first one
    // is specified anew as well.
    if (m_VertexBuffers[0] && dynamic && !m_VertexBuffers[1])
        respecify = true;
    else if (m_VertexBuffers[0] && !dynamic && m_VertexBuffers[1])
    {
        DeleteBuffer(m_VertexBuffers[1]);
        DeleteBuffer(m_VertexBuffers[2]);
    }
    m_VertexUsage = dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    // Dynamic data of at most 1024 bytes is drawn from m_VertexData, but only without threaded
    // rendering.
    const bool client = dynamic && !IsThreadedRendering() && m_UsedSize <= 1024;
    m_VerticesInGLBuffer = client ? 0 : 1;
    if (client)
    {
        // With the names at zero, draws fall back to m_VertexData, which therefore has to stay
        // allocated.
        for (GLuint& b : m_VertexBuffers)
            DeleteBuffer(b);
    }
    else
    {
        GfxDeviceStats::DrawStats& stats = GetRealGfxDevice().GetFrameStats().GetDrawStats();
        for (int i = 0; i < count; ++i)
        {
            if (!m_VertexBuffers[i])
            {
                glGenBuffers(1, &m_VertexBuffers[i]);
                // A fresh name has no store, so glBufferSubData would fail on it. The flag stays
                // set for the remaining buffers of the loop.
                respecify = true;
            }
            glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[i]);
            if (respecify)
            {
                glBufferData(GL_ARRAY_BUFFER, m_UsedSize, m_VertexData, m_VertexUsage);
                RegisterBuffer(m_VertexBuffers[i], (size_t)m_UsedSize);
            }
            else
                glBufferSubData(GL_ARRAY_BUFFER, 0, m_UsedSize, m_VertexData);
            stats.vboUploads++;
            // Counted per buffer, so one update of dynamic data adds three times its size.
            stats.vboUploadBytes += m_UsedSize;
        }
        // Static data needs no copy in memory once it sits in GL.
        if (!HasStreamWithMode(kStreamModeWritePersist) && !dynamic)
            FreeVertexBuffer();
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // All copies now hold the same data, so the rotation can start again from the first.
    m_CurrentBuffer = 0;
}

void GLES2VBO::UpdateIndexData(const IndexBufferData& data)
{
    // Keeps the caller's pointer without copying. It must stay valid for as long as draws take
    // indices from client memory.
    m_SourceIndices = data.indices;
    m_SourceIndexCount = data.count;
    FreeOwnIndices();
    if (data.indices && data.count > 0 && (data.topologyMask & (1u << kPrimitiveQuads)))
    {
        m_OwnIndices = (uint16_t*)MallocWithLabel((size_t)data.count * 2, 16, kMemVertexData, 0, __FILE__, __LINE__);
        std::memcpy(m_OwnIndices, data.indices, (size_t)data.count * 2);
        m_OwnIndexCount = data.count;
    }
    UpdateIndexBuffer(data.indices, data.count);
}

void GLES2VBO::UpdateIndexBuffer(const uint16_t* indices, int count)
{
    m_IndexUsage = m_IndicesDynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    // The limit is in bytes: up to 512 indices of 16 bits stay in client memory.
    const bool client = m_IndicesDynamic && !IsThreadedRendering() && count * 2 <= 1024;
    m_IndicesInGLBuffer = client ? 0 : 1;
    if (client)
    {
        DeleteBuffer(m_IndexBuffer);
        return;
    }
    if (!m_IndexBuffer)
        glGenBuffers(1, &m_IndexBuffer);
    // Null indices still create a buffer, but an empty one.
    const int size = indices ? count * 2 : 0;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_IndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, size, indices, m_IndexUsage);
    RegisterBuffer(m_IndexBuffer, (size_t)size);
    GfxDeviceStats::DrawStats& stats = GetRealGfxDevice().GetFrameStats().GetDrawStats();
    stats.ibUploads++;
    stats.ibUploadBytes += size;
    m_IndexBufferSize = size;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void GLES2VBO::Recreate()
{
    // Zeroes the old names first, so the uploads below generate new ones instead of binding names
    // that no longer exist.
    MarkBuffersLost();
    // Only copies this buffer owns are read back: the packed copy (absent for
    // static data) and the quad index copy. Anything else stays lost and its
    // owner uploads again.
    if (m_UsedSize > 0 && m_VertexData)
        UpdateVertexBuffers(true);
    if (m_IndexBufferSize > 0 && m_OwnIndices)
        UpdateIndexBuffer(m_OwnIndices, m_OwnIndexCount);
}

// Forgets the names without calling glDeleteBuffers: they are gone with the lost context, and the
// same numbers could later belong to other buffers.
void GLES2VBO::MarkBuffersLost()
{
    m_VertexBuffers[0] = m_VertexBuffers[1] = m_VertexBuffers[2] = 0;
    m_IndexBuffer = 0;
    // Client-side data is dropped and flagged as if it had been in GL, so that IsVertexBufferLost
    // answers true and the owner supplies it again.
    if (!m_VerticesInGLBuffer)
    {
        FreeVertexBuffer();
        m_VerticesInGLBuffer = 1;
    }
    m_IndicesInGLBuffer = 1;
}

// A zero name alone proves nothing, because small dynamic data has no GL buffer either; the flag
// tells the two cases apart.
bool GLES2VBO::IsVertexBufferLost() const
{
    return m_VertexBuffers[m_CurrentBuffer] == 0 && m_VerticesInGLBuffer;
}

bool GLES2VBO::IsIndexBufferLost() const
{
    return m_IndexBuffer == 0 && m_IndicesInGLBuffer;
}

// Maps the GL buffer directly when the driver can, otherwise lends the packed copy, which
// UnmapVertexStream then uploads. For dynamic data each call moves on to the next buffer, so a
// stream must be unmapped before another is mapped, and its old contents must not be relied on.
bool GLES2VBO::MapVertexStream(VertexStreamData& out, int stream)
{
    const bool dynamic = HasStreamWithMode(kStreamModeDynamic);
    m_CurrentBuffer = dynamic ? (m_CurrentBuffer + 1) % 3 : 0;
    const StreamInfo& st = m_BufferedStreams[stream];
    const size_t offset = st.offset;
    const size_t length = (size_t)m_VertexCount * st.stride;
    // True when this stream fills the whole buffer: 100 vertices of 32 bytes at offset 0 with 3200
    // bytes in use. Plain mapBuffer is used only then, as it maps the entire buffer, while
    // mapBufferRange can map one stream of several.
    const bool whole = offset == 0 && (int)length == m_UsedSize;
    if (m_VerticesInGLBuffer && m_VertexBuffers[m_CurrentBuffer] &&
        ((gGraphicsCaps.hasMapBufferRange && gGLES->mapBufferRange) ||
         (whole && gGraphicsCaps.hasMapBuffer && gGLES->mapBuffer)))
    {
        glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[m_CurrentBuffer]);
        uint8_t* p = nullptr;
        if (gGraphicsCaps.hasMapBufferRange && gGLES->mapBufferRange)
            p = (uint8_t*)gGLES->mapBufferRange(
                GL_ARRAY_BUFFER, (GLintptr)offset, (GLsizeiptr)length,
                GL_MAP_WRITE_BIT | (whole ? GL_MAP_INVALIDATE_BUFFER_BIT : GL_MAP_INVALIDATE_RANGE_BIT));
        else
        {
            p = (uint8_t*)gGLES->mapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
            if (p)
                p += offset;
        }
        if (!p)
            return false;
        out.buffer = p;
        out.channelMask = st.channelMask;
        out.stride = st.stride;
        out.vertexCount = m_VertexCount;
        // The caller now writes into GL memory, which would leave the packed copy stale. Without
        // it, Recreate cannot restore the vertices.
        FreeVertexBuffer();
        m_StreamMapped[stream] = 1;
        m_MappedWithMapBuffer = (whole && gGraphicsCaps.hasMapBuffer) ? 1 : 0;
        return true;
    }
    return BufferedVBO::MapVertexStream(out, stream);
}

void GLES2VBO::UnmapVertexStream(int stream)
{
    m_StreamMapped[stream] = 0;
    if (m_VerticesInGLBuffer && m_VertexBuffers[m_CurrentBuffer])
    {
        // Unmapping acts on the bound buffer, so the one chosen by MapVertexStream is bound again.
        glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[m_CurrentBuffer]);
        // Mirrors the choice made when mapping. If neither call was available, the caller wrote
        // into the packed copy, which is uploaded whole in the last branch.
        if ((gGraphicsCaps.hasMapBufferRange && gGLES->mapBufferRange) ||
            (gGraphicsCaps.hasMapBuffer && m_MappedWithMapBuffer))
        {
            if (gGLES->unmapBuffer)
                gGLES->unmapBuffer(GL_ARRAY_BUFFER);
        }
        else if (m_VertexData)
            glBufferSubData(GL_ARRAY_BUFFER, 0, m_UsedSize, m_VertexData);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    m_MappedWithMapBuffer = 0;
}

void GLES2VBO::DrawImpl(const ChannelBindings& bindings, size_t firstIndexByte, int indexCount, int topology, int,
                        int vertexCount)
{
    if (indexCount <= 0)
        return;
    const GLuint vb = m_VerticesInGLBuffer ? m_VertexBuffers[m_CurrentBuffer] : 0;
    if (topology == kPrimitiveQuads)
    {
        // The offset arrives in bytes and indices are 16 bits wide, so byte 24 is index 12.
        const size_t first = firstIndexByte / 2;
        if (!m_OwnIndices || first + (size_t)indexCount > (size_t)m_OwnIndexCount)
        {
            ErrorString("Quad draw outside the mesh's index data");
            return;
        }
        // Leftover indices that do not fill a quad are dropped: 10 indices give 2 quads and 12
        // triangle indices. Each quad needs 6 * 2 = 12 bytes, and the 2 extra bytes keep the
        // request above zero when there is no full quad.
        const int quads = indexCount / 4;
        uint16_t* expanded =
            (uint16_t*)MallocWithLabel((size_t)quads * 12 + 2, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
        ExpandQuadsToTriangles(m_OwnIndices + first, quads, expanded);
        DrawInternal(bindings, vb, 0, expanded, quads * 6, kPrimitiveQuads, vertexCount);
        // Can be freed at once, because glDrawElements has finished with client-side indices when
        // it returns.
        FreeWithLabel(expanded, kMemTempAlloc);
        return;
    }
    const void* indices;
    // With an element buffer bound, GL takes the pointer as a byte offset; otherwise it must be a
    // real address, which is range-checked here first.
    if (m_IndexBuffer)
        indices = reinterpret_cast<const void*>(firstIndexByte);
    else
    {
        if (!m_SourceIndices || firstIndexByte / 2 + (size_t)indexCount > (size_t)m_SourceIndexCount)
        {
            ErrorString("Draw outside the mesh's index data");
            return;
        }
        indices = reinterpret_cast<const uint8_t*>(m_SourceIndices) + firstIndexByte;
    }
    DrawInternal(bindings, vb, m_IndexBuffer, indices, indexCount, topology, vertexCount);
}

void GLES2VBO::DrawCustomIndexedImpl(const ChannelBindings& bindings, const uint16_t* indices, int indexCount,
                                     int topology, int, int, int vertexCount)
{
    if (!indices || indexCount <= 0)
        return;
    const GLuint vb = m_VerticesInGLBuffer ? m_VertexBuffers[m_CurrentBuffer] : 0;
    DrawInternal(bindings, vb, 0, indices, indexCount, topology, vertexCount);
}

// Shared end of both draw routes. A zero vertexBuffer or indexBuffer means the data is read from
// client memory.
void GLES2VBO::DrawInternal(const ChannelBindings& bindings, GLuint vertexBuffer, GLuint indexBuffer,
                            const void* indices, int indexCount, int topology, int vertexCount)
{
    if (!vertexBuffer && !m_VertexData)
        return; // lost: the owner uploads again before the next draw
    uint32_t present = 0;
    for (const StreamInfo& s : m_Streams)
        present |= s.channelMask;
    const uint32_t missing = bindings.sourceMask & ~present;
    GfxDeviceGLES& device = DeviceGLES();
    device.SetVertexColorsFromChannel(bindings.GetSourceForTarget(kVertexCompColor) == kShaderChannelColor);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);

    VertexChannelPointers ch;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = m_Channels[c];
        // The mask keeps the stream number within 0 to 3.
        const StreamInfo& st = m_BufferedStreams[info.stream & 3];
        // Stream start plus position inside the vertex: a stream at 1024 with a channel at 12
        // gives 1036, used as a buffer offset or added to m_VertexData.
        const size_t offset = (size_t)st.offset + info.offset;
        if (vertexBuffer)
            ch.pointers[c] = reinterpret_cast<const void*>(offset);
        else
            ch.pointers[c] = info.dimension ? m_VertexData + offset : nullptr;
        ch.strides[c] = st.stride;
        ch.components[c] = info.dimension;
        switch (info.format)
        {
        case kChannelFormatFloat: ch.types[c] = GL_FLOAT; break;
        case kChannelFormatFloat16: ch.types[c] = (GLenum)gGraphicsCaps.halfFloatType; break;
        case kChannelFormatColor:
            ch.types[c] = GL_UNSIGNED_BYTE;
            // A colour is four bytes whatever its stated dimension.
            ch.components[c] = 4;
            break;
        case kChannelFormatByte: ch.types[c] = GL_BYTE; break;
        default:
            ch.types[c] = GL_FLOAT;
            if (info.dimension)
            {
                ErrorString("Vertex channel has invalid type for GLES");
                // Never bound with an undefined type: the channel counts as missing.
                ch.components[c] = 0;
            }
            break;
        }
        // Absent channels have dimension 0, yet glVertexAttribPointer accepts only 1 to 4
        // components.
        if (ch.components[c] < 1 || ch.components[c] > 4)
            ch.components[c] = 4;
    }
    SetupVertexDeclarationGLES2(bindings, ch, missing);
    device.SetTopologyForPrograms(topology);
    device.PrepareDrawState();
    const uint64_t start = GetTicks();
    glDrawElements(GLModeOfTopology(topology), indexCount, GL_UNSIGNED_SHORT, indices);
    // Quad indices were already expanded, so the count is that of a triangle list.
    AddDrawStatsGLES2(topology == kPrimitiveQuads ? kPrimitiveTriangles : topology, indexCount, vertexCount,
                      GetTicks() - start);
}

// DynamicGLES2VBO

DynamicGLES2VBO::DynamicGLES2VBO()
{
    m_VertexBuffer = MallocWithLabel(8096, 32, kMemGfxDevice, 0, __FILE__, __LINE__);
    m_VertexCapacity = 8096;
    m_IndexBuffer = MallocWithLabel(4096, 32, kMemGfxDevice, 0, __FILE__, __LINE__);
    m_IndexCapacity = 4096;
}

DynamicGLES2VBO::~DynamicGLES2VBO()
{
    FreeWithLabel(m_VertexBuffer, kMemGfxDevice);
    FreeWithLabel(m_IndexBuffer, kMemGfxDevice);
    DeleteBuffer(m_QuadIndexBuffer);
    if (m_QuadTable)
        FreeWithLabel(m_QuadTable, kMemGfxDevice);
}

// Returns the buffer, enlarged if needed. Old contents are not copied, and growing invalidates
// pointers handed out earlier.
void* DynamicGLES2VBO::Grow(void*& buffer, size_t& capacity, size_t bytes)
{
    if (capacity >= bytes)
        return buffer;
    FreeWithLabel(buffer, kMemGfxDevice);
    buffer = MallocWithLabel(bytes, 32, kMemGfxDevice, 0, __FILE__, __LINE__);
    capacity = bytes;
    return buffer;
}

// Uses the same memory as the chunks, so locking between filling a chunk and drawing it would
// overwrite or move the chunk's data.
void* DynamicGLES2VBO::Lock(GLenum target, size_t bytes)
{
    if (target == GL_ARRAY_BUFFER)
        return Grow(m_VertexBuffer, m_VertexCapacity, bytes);
    if (target == GL_ELEMENT_ARRAY_BUFFER)
        return Grow(m_IndexBuffer, m_IndexCapacity, bytes);
    return nullptr;
}

bool DynamicGLES2VBO::GetChunkImpl(uint32_t channelMask, int maxVertices, int maxIndices, int renderMode,
                                   void** outVertices, void** outIndices)
{
    // The shared index table covers no more vertices than this.
    if (renderMode == kDrawQuads && maxVertices > kMaxDynamicQuadVertices)
    {
        ErrorString("Dynamic quad geometry holds at most 65520 vertices a draw");
        return false;
    }
    if (maxVertices < 0 || maxIndices < 0)
        return false;
    m_LendsChunk = 1;
    m_RenderMode = renderMode;
    m_LastChunkShaderChannelMask = channelMask;
    m_LastChunkStride = (uint32_t)ComputeDefaultStride(channelMask);
    // Rounds up to whole kilobytes, so 100 vertices of 24 bytes ask for 3072 instead of 2400. A
    // count of zero reserves room for 8 vertices.
    const size_t vertexBytes =
        ((size_t)m_LastChunkStride * (size_t)(maxVertices ? maxVertices : 8) + 1023) & ~(size_t)1023;
    *outVertices = Grow(m_VertexBuffer, m_VertexCapacity, vertexBytes);
    // Strips and quads need no indices from the caller, so *outIndices is left unwritten for them.
    if (maxIndices > 0 && renderMode != kDrawTriangleStrip && renderMode != kDrawQuads && outIndices)
    {
        const size_t indexBytes = ((size_t)maxIndices * 2 + 1023) & ~(size_t)1023;
        *outIndices = Grow(m_IndexBuffer, m_IndexCapacity, indexBytes);
    }
    return true;
}

void DynamicGLES2VBO::ReleaseChunk(int actualVertices, int actualIndices)
{
    m_LendsChunk = 0;
    m_LastChunkVertices = actualVertices;
    m_LastChunkIndices = actualIndices;
    const bool needsIndices = m_RenderMode != kDrawTriangleStrip && m_RenderMode != kDrawQuads;
    if (actualVertices <= 0 || (actualIndices <= 0 && needsIndices))
    {
        // A zero mask marks the chunk as empty, and DrawChunk then returns at once.
        m_LastChunkShaderChannelMask = 0;
        return;
    }
    // Channels are interleaved in channel order, so each address is the first vertex's position
    // plus the sizes of the present channels before it. Absent channels take no space.
    uint8_t* p = static_cast<uint8_t*>(m_VertexBuffer);
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (m_LastChunkShaderChannelMask & (1u << c))
        {
            m_ChannelAddresses[c] = p;
            p += kDefaultChannelSizes[c];
        }
        else
            m_ChannelAddresses[c] = nullptr;
    }
}

// Creates the buffer on first use. The table stays in memory, so after Recreate zeroes the name it
// is only uploaded again. An existing buffer is returned without being bound.
GLuint DynamicGLES2VBO::QuadIndexBuffer()
{
    if (m_QuadIndexBuffer)
        return m_QuadIndexBuffer;
    if (!m_QuadTable)
    {
        m_QuadTable = (uint16_t*)MallocWithLabel(kDynamicQuadTableBytes, 32, kMemGfxDevice, 0, __FILE__, __LINE__);
        for (int k = 0; k < kMaxDynamicQuadVertices / 4; ++k)
        {
            // Quad 2 starts at vertex 8 and yields 9, 10, 8 and 10, 11, 8. The last quad starts at
            // 65516 and ends at 65519, which still fits in 16 bits.
            const uint16_t v = (uint16_t)(k * 4);
            uint16_t* d = m_QuadTable + k * 6;
            d[0] = v + 1;
            d[1] = v + 2;
            d[2] = v;
            d[3] = v + 2;
            d[4] = v + 3;
            d[5] = v;
        }
    }
    glGenBuffers(1, &m_QuadIndexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_QuadIndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, kDynamicQuadTableBytes, m_QuadTable, GL_STATIC_DRAW);
    RegisterBuffer(m_QuadIndexBuffer, kDynamicQuadTableBytes);
    return m_QuadIndexBuffer;
}

void DynamicGLES2VBO::DrawChunk(const ChannelBindings& bindings)
{
    if (m_LastChunkShaderChannelMask == 0)
        return;
    // Fetched before the binds below, because creating the buffer changes the element binding
    // itself.
    const GLuint indexBuffer = m_RenderMode == kDrawQuads ? QuadIndexBuffer() : 0;
    // Buffer 0 makes GL read the channel pointers as client addresses.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    PrepareDynamicChunkDrawGLES(m_RenderMode, m_LastChunkShaderChannelMask);

    // These layouts have to agree with kDefaultChannelSizes, from which ReleaseChunk derived the
    // addresses.
    static const int kComponents[kShaderChannelCount] = {3, 3, 4, 2, 2, 4};
    static const GLenum kTypes[kShaderChannelCount] = {GL_FLOAT, GL_FLOAT, GL_UNSIGNED_BYTE,
                                                       GL_FLOAT, GL_FLOAT, GL_FLOAT};
    VertexChannelPointers ch;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        ch.pointers[c] = m_ChannelAddresses[c];
        ch.strides[c] = (int)m_LastChunkStride;
        ch.components[c] = kComponents[c];
        ch.types[c] = kTypes[c];
    }
    SetupVertexDeclarationGLES2(bindings, ch, bindings.sourceMask & ~m_LastChunkShaderChannelMask);

    const int vertices = m_LastChunkVertices;
    // Six indices for every four vertices: 8 vertices give 12.
    DrawDynamicChunkGLES(m_RenderMode, vertices, m_LastChunkIndices, m_IndexBuffer, vertices / 2 * 3);
}

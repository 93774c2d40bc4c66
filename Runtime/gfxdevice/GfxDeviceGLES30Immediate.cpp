// Immediate mode of the OpenGL ES 3.0 device: 412-byte records with 32
// coordinate sets. Small primitives draw from the record list itself; larger
// ones go through a pooled buffer, and quads read one shared index buffer.
#include <algorithm>
#include <cstring>

#include "Runtime/gfxdevice/BufferManagerGLES30.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/GfxDeviceGLES.h"
#include "Runtime/gfxdevice/VBOGLES30.h"

namespace
{
// Lists below this size are cheaper to draw from client memory than to upload.
const int kImmediateBufferThreshold = 2048;
// 512 quads of six 16-bit indices: more than one flushed primitive can hold.
const int kImmediateQuadIndexBytes = 512 * 6 * 2;
} // namespace

// Sets at or past the device's coordinate limit keep their old values. The clamp also keeps the
// loop inside the 32-entry array whatever the capability says.
void GfxDeviceGLES30::ImmediateTexCoordAll(float x, float y, float z)
{
    const int sets = std::clamp(gGraphicsCaps.maxTexCoords, 0, 32);
    for (int i = 0; i < sets; ++i)
    {
        m_ImmediateCurrent.texCoords[i][0] = x;
        m_ImmediateCurrent.texCoords[i][1] = y;
        m_ImmediateCurrent.texCoords[i][2] = z;
    }
}

// Clearing the pointer makes a second call do nothing and lets ImmediateEndImpl fetch and fill a
// new buffer at the next quad draw.
void GfxDeviceGLES30::ReleaseImmediateQuadIndices()
{
    if (m_ImmediateQuadIndices)
    {
        m_ImmediateQuadIndices->Release();
        m_ImmediateQuadIndices = nullptr;
    }
}

void GfxDeviceGLES30::ImmediateEndImpl()
{
    const int n = (int)GetImmediateVertexCount();
    if (n == 0)
        return;
    BufferManagerGLES30& pool = BufferManagerGLES30::Get();
    const int size = (int)m_Immediate.size();
    DataBufferGLES30* vertices = nullptr;
    uintptr_t base = reinterpret_cast<uintptr_t>(m_Immediate.data());
    // With 412-byte records, four vertices take 1648 bytes and stay in client memory, while five
    // take 2060 and are uploaded. After an upload base is 0, so attribute offsets count from the
    // start of the buffer.
    if (size >= kImmediateBufferThreshold)
    {
        vertices = pool.GetBuffer(size, kDataBufferDynamicVertex);
        vertices->Upload(0, size, m_Immediate.data());
        base = 0;
    }
    if (m_ImmediateMode == 2 && !m_ImmediateQuadIndices)
    {
        m_ImmediateQuadIndices = pool.GetBuffer(kImmediateQuadIndexBytes, kDataBufferStaticIndex);
        m_ImmediateQuadIndices->Upload(0, kImmediateQuadIndexBytes, m_QuadIndexTable);
    }

    VertexAttribSetupGLES30 setup;
    const GLuint buffer = vertices ? vertices->GetBuffer() : 0;
    // With buffer 0, GL reads an offset as a client address, which is why base is added to each
    // one. Locations past the device limit stay out of the mask.
    auto feed = [&](int location, uintptr_t offset, int format, int components) {
        if (location >= gGraphicsCaps.maxVertexAttributes)
            return;
        setup.mask |= 1u << location;
        setup.buffer[location] = buffer;
        setup.offset[location] = base + offset;
        setup.format[location] = (uint8_t)format;
        setup.components[location] = (uint8_t)components;
        setup.stride[location] = (uint16_t)sizeof(ImmediateVertexGLES30);
    };
    feed(0, offsetof(ImmediateVertexGLES30, vertex), kChannelFormatFloat, 3);
    feed(1, offsetof(ImmediateVertexGLES30, color), kChannelFormatColor, 4);
    feed(2, offsetof(ImmediateVertexGLES30, normal), kChannelFormatFloat, 3);
    // Each set is three floats, so sets lie 12 bytes apart and take locations 3 to 10. Sets from 8
    // up are stored but not fed.
    for (int i = 0; i < 8; ++i)
        feed(3 + i, offsetof(ImmediateVertexGLES30, texCoords) + 12 * (uintptr_t)i, kChannelFormatFloat, 3);

    // Vertex colour and topology are part of the fixed-function key, so both are set before
    // PrepareDrawState picks a program.
    SetVertexColorsFromChannel(true);
    SetTopologyForPrograms(m_ImmediateMode == 1 ? kPrimitiveTriangleStrip
                                                : (m_ImmediateMode == 3 ? kPrimitiveLines : kPrimitiveTriangles));
    PrepareDrawState();
    ApplyVertexAttribSetupGLES30(setup);
    const bool quads = m_ImmediateMode == 2;
    if (quads)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ImmediateQuadIndices->GetBuffer());
    ImmediateDrawPrimitives(n);
    if (quads)
    {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        m_ImmediateQuadIndices->RecordUse();
    }
    if (vertices)
    {
        vertices->RecordUse();
        vertices->Release();
    }
    // Small draws read this list directly, so it may be emptied only after the draw call.
    m_Immediate.clear();
}

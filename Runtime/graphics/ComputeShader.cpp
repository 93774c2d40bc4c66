/*
 * Turns loaded kernel descriptions into fixed-size binding tables plus one block of constant
 * bytes, then runs kernels from them. FinishLoad builds this state; the setters change only the
 * tables or the bytes, and Dispatch hands the output targets and the program to the device. Until
 * FinishLoad has run the tables are empty, so the setters find nothing to change and Dispatch
 * starts nothing. ComputeBuffer keeps a memory copy beside its device buffer, so written data can
 * be read back even without a device.
 */
#include "Runtime/graphics/ComputeShader.h"

#include <algorithm>
#include <cstring>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"

ComputeShader::ComputeShader(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

ComputeShader::~ComputeShader()
{
    DestroyRuntimeData();
}

// Old programs are released through the handles in m_Bindings, so this also works when the load
// has already replaced m_Kernels. Destroying before creating keeps a repeated load from leaking
// programs.
void ComputeShader::FinishLoad(int mode)
{
    NamedObject::FinishLoad(mode);
    DestroyRuntimeData();
    CreateRuntimeData();
}

void ComputeShader::CreateRuntimeData()
{
    // Data beyond the fixed tables is dropped with a message rather than
    // overrunning them.
    if (m_ConstantBuffers.size() > size_t(kMaxSlots))
        ErrorStringWithID("Compute shader has more than 16 constant buffers; the rest are ignored", GetInstanceID());
    m_CBCount = int(std::min(m_ConstantBuffers.size(), size_t(kMaxSlots)));

    m_Bindings.resize(m_Kernels.size());
    for (size_t k = 0; k < m_Kernels.size(); ++k)
    {
        const ComputeShaderKernel& kernel = m_Kernels[k];
        KernelBinding& b = m_Bindings[k];
        b = KernelBinding{};
        // Zero is a usable bind point, so -1 marks a constant buffer the kernel does not use;
        // Dispatch tests for it.
        std::fill(std::begin(b.cbBindPoints), std::end(b.cbBindPoints), -1);
        if (kernel.textures.size() > size_t(kMaxSlots) || kernel.builtinSamplers.size() > size_t(kMaxSlots) ||
            kernel.inBuffers.size() > size_t(kMaxSlots) || kernel.outBuffers.size() > size_t(kMaxSlots))
            ErrorStringWithID("Compute shader kernel has more than 16 resources of one kind; the rest are ignored",
                              GetInstanceID());
        // Without a device or code the program stays 0, but the tables below are still filled, so
        // the setters keep working.
        if (IsGfxDevice() && !kernel.code.empty())
            b.program = GetGfxDevice().CreateComputeProgram(kernel.code.data(), kernel.code.size());
        // Matching by name makes i the shader-wide buffer index, the same one used by m_CBOffsets
        // and the dirty bits. With duplicate names the first buffer wins.
        for (const ComputeShaderResource& cb : kernel.cbs)
            for (int i = 0; i < m_CBCount; ++i)
                if (m_ConstantBuffers[size_t(i)].name == cb.name)
                {
                    b.cbBindPoints[i] = cb.bindPoint;
                    break;
                }
        for (size_t i = 0; i < std::min(kernel.textures.size(), size_t(kMaxSlots)); ++i)
            b.textureBindPoints[i] = kernel.textures[i].bindPoint;
        // The bind point takes the low 16 bits and the sampler the high 16: bind point 3 with
        // sampler 2 gives 0x00020003.
        for (size_t i = 0; i < std::min(kernel.builtinSamplers.size(), size_t(kMaxSlots)); ++i)
            b.samplers[i] = uint32_t(kernel.builtinSamplers[i].bindPoint & 0xFFFF) |
                            (uint32_t(kernel.builtinSamplers[i].sampler) << 16);
        for (size_t i = 0; i < std::min(kernel.inBuffers.size(), size_t(kMaxSlots)); ++i)
            b.inBindPoints[i] = kernel.inBuffers[i].bindPoint;
        // With the top bit cleared each output starts as a buffer slot; SetTexture sets the bit.
        for (size_t i = 0; i < std::min(kernel.outBuffers.size(), size_t(kMaxSlots)); ++i)
            b.outBindPoints[i] = uint32_t(kernel.outBuffers[i].bindPoint) & ~kOutputHoldsTexture;
    }

    int total = 0;
    for (int i = 0; i < m_CBCount; ++i)
    {
        // A negative size counts as 0 so that offsets cannot run backwards. Sizes 64 and 32 give
        // offsets 0 and 64 and a block of 96 bytes.
        const int size = std::max(m_ConstantBuffers[size_t(i)].byteSize, 0);
        m_CBOffsets[i] = total;
        m_CBSizes[i] = size;
        total += size;
    }
    m_CBData.assign(size_t(total), 0);
    m_DirtyMask = 0;
}

void ComputeShader::DestroyRuntimeData()
{
    if (IsGfxDevice())
        for (KernelBinding& b : m_Bindings)
            if (b.program)
                GetGfxDevice().DestroyComputeProgram(b.program);
    m_Bindings.clear();
    m_CBData.clear();
    m_DirtyMask = 0;
    // With a count of 0 SetValue visits no buffer, so the old offsets and sizes are not applied to
    // the emptied block.
    m_CBCount = 0;
}

// Returns the first match, or -1, which the setters and Dispatch reject as an index.
int ComputeShader::FindKernel(FastPropertyName name) const
{
    for (size_t i = 0; i < m_Kernels.size(); ++i)
        if (m_Kernels[i].name == name)
            return int(i);
    return -1;
}

// Does not stop at the first match: a parameter of the same name in several constant buffers is
// written in each, up to the first write that does not fit. Buffers written before that keep their
// new bytes. In a 64-byte buffer 16 bytes at offset 48 just fit, while 20 would reach 68 and are
// refused.
void ComputeShader::SetValue(FastPropertyName name, int byteCount, const void* data)
{
    if (data == nullptr || byteCount < 0)
        return;
    for (int i = 0; i < m_CBCount; ++i)
        for (const ComputeShaderParam& p : m_ConstantBuffers[size_t(i)].params)
        {
            if (p.name != name)
                continue;
            // A write that does not fit ends the whole walk.
            if (p.offset < 0 || p.offset >= m_CBSizes[i] || int64_t(p.offset) + byteCount > m_CBSizes[i])
                return;
            m_DirtyMask |= 1u << i;
            std::memcpy(m_CBData.data() + m_CBOffsets[i] + p.offset, data, size_t(byteCount));
        }
}

void ComputeShader::SetTexture(int kernel, FastPropertyName name, TextureID texture)
{
    // m_Bindings has one entry per kernel, so this test also covers the index into m_Kernels.
    if (kernel < 0 || kernel >= int(m_Bindings.size()))
        return;
    const ComputeShaderKernel& k = m_Kernels[size_t(kernel)];
    KernelBinding& b = m_Bindings[size_t(kernel)];
    for (size_t i = 0; i < std::min(k.textures.size(), size_t(kMaxSlots)); ++i)
        if (k.textures[i].name == name)
        {
            b.textures[i] = texture;
            break;
        }
    // Outputs are searched even after a match above, since one name may be in both lists. The flag
    // makes Dispatch bind the texture although a buffer may still be stored in the slot.
    for (size_t i = 0; i < std::min(k.outBuffers.size(), size_t(kMaxSlots)); ++i)
        if (k.outBuffers[i].name == name)
        {
            b.outTextures[i] = texture;
            b.outBindPoints[i] |= kOutputHoldsTexture;
            break;
        }
}

void ComputeShader::SetBuffer(int kernel, FastPropertyName name, ComputeBufferID buffer)
{
    if (kernel < 0 || kernel >= int(m_Bindings.size()))
        return;
    const ComputeShaderKernel& k = m_Kernels[size_t(kernel)];
    KernelBinding& b = m_Bindings[size_t(kernel)];
    for (size_t i = 0; i < std::min(k.inBuffers.size(), size_t(kMaxSlots)); ++i)
        if (k.inBuffers[i].name == name)
        {
            b.inBuffers[i] = buffer;
            break;
        }
    for (size_t i = 0; i < std::min(k.outBuffers.size(), size_t(kMaxSlots)); ++i)
        if (k.outBuffers[i].name == name)
        {
            b.outBuffers[i] = buffer;
            // Turns the slot back into a buffer slot; a texture set earlier stays stored but
            // Dispatch passes over it.
            b.outBindPoints[i] &= ~kOutputHoldsTexture;
            break;
        }
}

void ComputeShader::Dispatch(int kernel, int x, int y, int z)
{
    if (!gGraphicsCaps.hasComputeShader)
    {
        ErrorString("Platform does not support compute shaders");
        return;
    }
    if (kernel < 0 || kernel >= int(m_Bindings.size()) || !IsGfxDevice())
        return;
    const KernelBinding& b = m_Bindings[size_t(kernel)];
    GfxDevice& device = GetGfxDevice();
    // The loop sets just the slots this kernel fills, so targets of an earlier dispatch are
    // dropped first.
    device.ClearRandomWriteTargets();
    // Unfilled slots hold zeros and match neither branch, so no output count is needed.
    for (int i = 0; i < kMaxSlots; ++i)
        if (b.outBindPoints[i] & kOutputHoldsTexture)
            device.SetRandomWriteTargetTexture(int(b.outBindPoints[i] & ~kOutputHoldsTexture), b.outTextures[i]);
        else if (b.outBuffers[i])
            device.SetRandomWriteTargetBuffer(int(b.outBindPoints[i]), b.outBuffers[i]);
    device.DispatchComputeProgram(b.program, x, y, z);
    // Bits of constant buffers this kernel does not bind stay set: a mask of 5 becomes 4 after a
    // kernel that binds only buffer 0.
    for (int i = 0; i < m_CBCount; ++i)
        if (b.cbBindPoints[i] >= 0)
            m_DirtyMask &= ~(1u << i);
}

ComputeBuffer::ComputeBuffer(int count, int stride, uint32_t typeFlags)
    : m_Count(count), m_Stride(stride), m_TypeFlags(typeFlags), m_Contents(kMemGfxDevice)
{
    if (IsGfxDevice())
        m_Buffer = GetGfxDevice().CreateComputeBufferID();
}

ComputeBuffer::~ComputeBuffer()
{
    if (m_Buffer && IsGfxDevice())
        GetGfxDevice().FreeComputeBufferID(m_Buffer);
    m_Buffer = 0;
}

size_t ComputeBuffer::ClampedByteCount(size_t length) const
{
    if (m_Stride <= 0 || m_Count <= 0)
        return 0;
    const size_t bytes = std::min(size_t(m_Stride) * size_t(m_Count), length);
    // Dividing and multiplying back drops a partial element: stride 12, count 10 and length 50
    // give 48 bytes.
    return bytes / size_t(m_Stride) * size_t(m_Stride);
}

void ComputeBuffer::SetData(const void* data, size_t length)
{
    const size_t bytes = ClampedByteCount(length);
    if (data == nullptr || bytes == 0)
        return;
    // The copy gets its full size at once, zeroed, so a short first write leaves a tail that reads
    // as zeros.
    if (m_Contents.empty())
        m_Contents.resize_initialized(size_t(m_Stride) * size_t(m_Count), 0);
    std::memcpy(m_Contents.data(), data, bytes);
    if (m_Buffer != 0 && IsGfxDevice())
        GetGfxDevice().SetComputeBufferData(m_Buffer, data, bytes);
}

void ComputeBuffer::GetData(void* destination, size_t length)
{
    const size_t bytes = ClampedByteCount(length);
    if (destination == nullptr || bytes == 0)
        return;
    // The memory copy goes in first and the device call follows, so results the device delivers
    // replace it. In the other order the last written bytes would hide them.
    if (m_Contents.empty())
        std::memset(destination, 0, bytes);
    else
        std::memcpy(destination, m_Contents.data(), bytes);
    if (m_Buffer != 0 && IsGfxDevice())
        GetGfxDevice().GetComputeBufferData(m_Buffer, destination, bytes);
}

void ComputeBuffer::CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset)
{
    // Besides two live handles, the source needs at least one of the flag bits 2 and 4; otherwise
    // nothing is copied.
    if (!source || !destination || !source->m_Buffer || !destination->m_Buffer || !IsGfxDevice() ||
        !(source->m_TypeFlags & 6u))
        return;
    GetGfxDevice().CopyComputeBufferCount(source->m_Buffer, destination->m_Buffer, destinationOffset);
}

void RegisterComputeShaderClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    EnsureComputeShaderTransferRegistered();
    RegisterClassCallbacks(
        kClassComputeShader, [] { RegisterObjectClass<ComputeShader>(); }, nullptr, nullptr, nullptr);
}

/*
 * Keeps the serialized description of a compute shader apart from its runtime state. The structs
 * at the top hold the loaded data, each visiting its own fields in Transfer, and ComputeShader
 * derives fixed 16-slot tables from them when loading finishes. Names link the two: a caller
 * passes a name, and its position in the kernel's list becomes the slot in KernelBinding. A
 * ComputeBuffer is tied to a kernel only through its handle.
 */
#pragma once
// Compute shader assets (compiled kernels with the layout of their constant
// buffers and resources) and compute buffers. The OpenGL ES devices run no
// compute programs: dispatches report it, everything else still works on the
// memory copies.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/Transfer.h"
#include "Runtime/shaders/FastPropertyName.h"

enum
{
    kClassComputeShader = 72
};

// Serves for a kernel's constant buffers, textures and both buffer lists alike.
struct ComputeShaderResource
{
    FastPropertyName name;
    int bindPoint = 0;
    static const char* GetTypeString() { return "ComputeShaderResource"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(bindPoint, "bindPoint");
    }
};

// Both values end up in one 32-bit word of KernelBinding, so only the low 16 bits of each survive.
struct ComputeShaderBuiltinSampler
{
    int sampler = 0;
    int bindPoint = 0;
    static const char* GetTypeString() { return "ComputeShaderBuiltinSampler"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(sampler, "sampler");
        transfer.Transfer(bindPoint, "bindPoint");
    }
};

// SetValue goes by name and offset only; the caller's byte count, not the type or array fields,
// decides how much is written.
struct ComputeShaderParam
{
    FastPropertyName name;
    int type = 0;
    // In bytes from the start of the constant buffer that owns the parameter.
    int offset = 0;
    int arraySize = 0;
    int rowCount = 0;
    int colCount = 0;
    static const char* GetTypeString() { return "ComputeShaderParam"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(type, "type");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(arraySize, "arraySize");
        transfer.Transfer(rowCount, "rowCount");
        transfer.Transfer(colCount, "colCount");
    }
};

struct ComputeShaderCB
{
    FastPropertyName name;
    // Bounds the writes of SetValue; a negative size is treated as 0, which refuses them.
    int byteSize = 0;
    std::vector<ComputeShaderParam> params;
    static const char* GetTypeString() { return "ComputeShaderCB"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(byteSize, "byteSize");
        transfer.Transfer(params, "params");
    }
};

struct ComputeShaderKernel
{
    FastPropertyName name;
    // Refers by name to the shader-wide constant buffers and gives their bind points in this
    // kernel.
    std::vector<ComputeShaderResource> cbs;
    std::vector<ComputeShaderResource> textures;
    std::vector<ComputeShaderBuiltinSampler> builtinSamplers;
    std::vector<ComputeShaderResource> inBuffers;
    // Despite the name, an entry can take either a buffer or a texture at run time.
    std::vector<ComputeShaderResource> outBuffers;
    std::vector<uint8_t> code;
    static const char* GetTypeString() { return "ComputeShaderKernel"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(cbs, "cbs");
        transfer.Transfer(textures, "textures");
        transfer.Transfer(builtinSamplers, "builtinSamplers");
        transfer.Transfer(inBuffers, "inBuffers");
        transfer.Transfer(outBuffers, "outBuffers");
        transfer.Transfer(code, "code");
        // The code bytes can have any length, so alignment is restored before whatever follows.
        transfer.Align();
    }
};

// Constant values are shared by the kernels, while textures and buffers are bound per kernel;
// hence SetValue takes no kernel index.
class ComputeShader : public NamedObject
{
    DECLARE_OBJECT_CLASS(ComputeShader, NamedObject, kClassComputeShader)
    DECLARE_OBJECT_SERIALIZE(ComputeShader)
public:
    // Must not exceed 32, as m_DirtyMask has one bit per constant buffer.
    static constexpr int kMaxSlots = 16;
    // Stored in the top bit of an output's bind point, so the real bind point has to be masked out
    // before use.
    static constexpr uint32_t kOutputHoldsTexture = 0x80000000u;

    ComputeShader(MemoryLabel label, ObjectCreationMode mode);
    ~ComputeShader() override;

    void FinishLoad(int mode) override;

    int FindKernel(FastPropertyName name) const;
    void SetValue(FastPropertyName name, int byteCount, const void* data);
    void SetTexture(int kernel, FastPropertyName name, TextureID texture);
    void SetBuffer(int kernel, FastPropertyName name, ComputeBufferID buffer);
    void Dispatch(int kernel, int x, int y, int z);

    // Edits made through these references reach the runtime tables only when FinishLoad rebuilds
    // them. Removing kernels without that breaks the match between m_Kernels and m_Bindings.
    std::vector<ComputeShaderKernel>& GetKernels() { return m_Kernels; }
    std::vector<ComputeShaderCB>& GetConstantBuffers() { return m_ConstantBuffers; }

    // Runtime state, for scripts and checks.
    struct KernelBinding
    {
        // 0 when no device or no code was there at load time.
        intptr_t program = 0;
        // Indexed by position in the shader's constant buffers, unlike the arrays below, which
        // follow the kernel's own lists.
        int cbBindPoints[kMaxSlots];
        int textureBindPoints[kMaxSlots];
        TextureID textures[kMaxSlots];
        uint32_t samplers[kMaxSlots];
        int inBindPoints[kMaxSlots];
        ComputeBufferID inBuffers[kMaxSlots];
        uint32_t outBindPoints[kMaxSlots];
        ComputeBufferID outBuffers[kMaxSlots];
        TextureID outTextures[kMaxSlots];
    };
    // The pointer is valid until the next FinishLoad, which rebuilds the vector.
    const KernelBinding* GetBinding(int kernel) const
    {
        return kernel >= 0 && kernel < int(m_Bindings.size()) ? &m_Bindings[size_t(kernel)] : nullptr;
    }
    const std::vector<uint8_t>& GetConstantData() const { return m_CBData; }
    // The index is not checked; it must be below the number of constant buffers in use, at most
    // 16.
    int GetConstantBufferOffset(int index) const { return m_CBOffsets[index]; }
    uint32_t GetDirtyMask() const { return m_DirtyMask; }

private:
    void CreateRuntimeData();
    void DestroyRuntimeData();

    std::vector<ComputeShaderKernel> m_Kernels;
    std::vector<ComputeShaderCB> m_ConstantBuffers;

    std::vector<KernelBinding> m_Bindings;
    // The constant buffers lie back to back here, each starting at its entry in m_CBOffsets.
    std::vector<uint8_t> m_CBData;
    uint32_t m_DirtyMask = 0;
    int m_CBCount = 0;
    int m_CBOffsets[kMaxSlots] = {};
    int m_CBSizes[kMaxSlots] = {};
};

// A device buffer of fixed element count and stride.
class ComputeBuffer
{
public:
    ComputeBuffer(int count, int stride, uint32_t typeFlags);
    ~ComputeBuffer();
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    // The bytes sent or read: min(stride x count, length) in whole elements.
    size_t ClampedByteCount(size_t length) const;
    void SetData(const void* data, size_t length);
    void GetData(void* destination, size_t length);
    static void CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset);

    int GetCount() const { return m_Count; }
    int GetStride() const { return m_Stride; }
    ComputeBufferID GetBufferHandle() const { return m_Buffer; }

private:
    int m_Count;
    int m_Stride;
    uint32_t m_TypeFlags;
    // Stays 0 if no device existed at construction; data then lives in m_Contents alone.
    ComputeBufferID m_Buffer = 0;
    // The contents as scripts last wrote them: what GetData reads back on
    // devices that keep no compute data. Made on the first write.
    DynamicArray<UInt8> m_Contents;
};

void RegisterComputeShaderClasses();
void EnsureComputeShaderTransferRegistered();

template<class TransferFunction>
void ComputeShader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Kernels, "kernels");
    transfer.Transfer(m_ConstantBuffers, "constantBuffers");
}

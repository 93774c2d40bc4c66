// KavraEngine.ComputeShader and ComputeBuffer. Compute takes its "not
// supported" branch on OpenGL ES 2.0 and 3.0; buffers still exist for the
// scripts that make them.
#include "Runtime/Mono/ManagedRecordRelease.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/bindings/GraphicsBindingHelpers.h"
#include "Runtime/graphics/ComputeShader.h"
#include "Runtime/graphics/Texture.h"

namespace
{
// The shader entry points below get their native object here and use the reference untested, so a
// wrapper with no usable shader has to be stopped inside GetReference.
ComputeShader& ShaderOf(MonoObject* self)
{
    return ManagedObjectRef<ComputeShader>::GetReference(self);
}

int ComputeShader_FindKernel(MonoObject* self, MonoString* name)
{
    return ShaderOf(self).FindKernel(ScriptingStringToPropertyName(name));
}
void ComputeShader_SetFloat(MonoObject* self, MonoString* name, float value)
{
    // SetValue takes a byte count and an address, not a type. The address is that of the by-value
    // parameter, so it is good only until this function returns.
    ShaderOf(self).SetValue(ScriptingStringToPropertyName(name), 4, &value);
}
void ComputeShader_SetInt(MonoObject* self, MonoString* name, int value)
{
    // An int takes the same untyped route as a float and its bits are not converted: 1 is passed
    // as 0x00000001, while 1.0f in SetFloat is passed as 0x3F800000. The script has to pick the
    // setter that fits the shader's variable.
    ShaderOf(self).SetValue(ScriptingStringToPropertyName(name), 4, &value);
}
void ComputeShader_INTERNAL_CALL_SetVector(MonoObject* self, MonoString* name, const Vector4f* value)
{
    // 16 bytes are four 4-byte floats, passed straight from the caller's vector.
    ShaderOf(self).SetValue(ScriptingStringToPropertyName(name), 16, value);
}
// Serves both the float and the int array setters, which works because both element types are 4
// bytes wide and SetValue sees only raw bytes. An array of 3 elements is passed as 12 bytes.
void SetValues(MonoObject* self, MonoString* name, MonoArray* values)
{
    ComputeShader& shader = ShaderOf(self);
    const int count = ManagedArrayLength(values);
    // An empty array has no element 0 to take the address of, so the call then leaves the shader's
    // value as it was.
    if (count > 0)
        shader.SetValue(ScriptingStringToPropertyName(name), 4 * count, ManagedArrayElementAddress(values, 0, 4));
}
void ComputeShader_Internal_SetFloats(MonoObject* self, MonoString* name, MonoArray* values)
{
    SetValues(self, name, values);
}
void ComputeShader_Internal_SetInts(MonoObject* self, MonoString* name, MonoArray* values)
{
    SetValues(self, name, values);
}
void ComputeShader_SetTexture(MonoObject* self, int kernelIndex, MonoString* name, MonoObject* texture)
{
    ComputeShader& shader = ShaderOf(self);
    Texture& native = ManagedObjectRef<Texture>::GetReference(texture);
    // The shader is given the texture's ID, not a pointer to the native texture.
    shader.SetTexture(kernelIndex, ScriptingStringToPropertyName(name), native.GetTextureID());
}
void ComputeShader_SetBuffer(MonoObject* self, int kernelIndex, MonoString* name, MonoObject* buffer)
{
    ComputeShader& shader = ShaderOf(self);
    // The record is used without a null test, so this relies on the lookup not returning when the
    // wrapper holds none, as after ComputeBuffer_DestroyBuffer. The shader gets only the handle;
    // the record still belongs to the buffer's wrapper.
    ComputeBuffer* record = GetNativeRecordOrRaise<ComputeBuffer>(buffer);
    shader.SetBuffer(kernelIndex, ScriptingStringToPropertyName(name), record->GetBufferHandle());
}
void ComputeShader_Dispatch(MonoObject* self, int kernelIndex, int x, int y, int z)
{
    ShaderOf(self).Dispatch(kernelIndex, x, y, z);
}

// Each entry ties a function, given as a template argument, to the full managed name it is bound
// under. A rename in the managed class needs the same change in the string here.
const InternalCallEntry kShaderCalls[] = {
    InternalCall<&ComputeShader_FindKernel>("KavraEngine.ComputeShader::FindKernel"),
    InternalCall<&ComputeShader_SetFloat>("KavraEngine.ComputeShader::SetFloat"),
    InternalCall<&ComputeShader_SetInt>("KavraEngine.ComputeShader::SetInt"),
    InternalCall<&ComputeShader_INTERNAL_CALL_SetVector>("KavraEngine.ComputeShader::INTERNAL_CALL_SetVector"),
    InternalCall<&ComputeShader_Internal_SetFloats>("KavraEngine.ComputeShader::Internal_SetFloats"),
    InternalCall<&ComputeShader_Internal_SetInts>("KavraEngine.ComputeShader::Internal_SetInts"),
    InternalCall<&ComputeShader_SetTexture>("KavraEngine.ComputeShader::SetTexture"),
    InternalCall<&ComputeShader_SetBuffer>("KavraEngine.ComputeShader::SetBuffer"),
    InternalCall<&ComputeShader_Dispatch>("KavraEngine.ComputeShader::Dispatch"),
};

// Gives a wrapper its native record. The arguments are checked before the test for an existing
// record, so a count of 0 raises even on a buffer that is already set up.
void ComputeBuffer_InitBuffer(MonoObject* self, int count, int stride, int type)
{
    CheckNotNullOrRaise(self);
    if (count <= 0 || stride <= 0)
        RaiseArgumentError("ComputeBuffer count and stride must be positive (count %d, stride %d)", count, stride);
    // A repeated call keeps the first record with its count and stride. Overwriting the pointer
    // would leave that record with nothing to release it.
    if (GetManagedRecordPointer(self) != nullptr)
        return;
    // The memory label has to match the one DeleteComputeBuffer frees with.
    SetManagedRecordPointer(self, KAVRA_NEW(ComputeBuffer, kMemGfxDevice)(count, stride, uint32_t(type)));
    // Reached only when a record was really made; the early return above skips it.
    NoteManagedRecordMade();
}

// Takes void* because it is handed over as a callback. The cast back to ComputeBuffer is what lets
// the right destructor run.
void DeleteComputeBuffer(void* record)
{
    KAVRA_DELETE(static_cast<ComputeBuffer*>(record), kMemGfxDevice);
}

// The managed field is cleared, so a second Release cannot free twice. The
// finalizer calls this too: the device buffer is freed on the main thread.
void ComputeBuffer_DestroyBuffer(MonoObject* self)
{
    ComputeBuffer* record = GetComputeBufferRecord(self);
    // A wrapper that was never set up, or was already released, is left alone without raising.
    if (record == nullptr)
        return;
    SetManagedRecordPointer(self, nullptr);
    ReleaseManagedRecordOnMainThread(&DeleteComputeBuffer, record);
}

int ComputeBuffer_get_count(MonoObject* self)
{
    return GetNativeRecordOrRaise<ComputeBuffer>(self)->GetCount();
}
int ComputeBuffer_get_stride(MonoObject* self)
{
    return GetNativeRecordOrRaise<ComputeBuffer>(self)->GetStride();
}

// Never past the array: the claimed element size is checked against its own.
size_t TransferBytes(MonoArray* data, int elementSize)
{
    CheckNotNullOrRaise(data);
    if (elementSize <= 0)
        RaiseArgumentError("Invalid element size %d", elementSize);
    // The length is in elements of the array's own type, so the byte size also needs the real
    // element size: a float[6] holds 6 * 4 = 24 bytes, whatever elementSize claims.
    const int count = ManagedArrayLength(data);
    const int realSize = ArrayClassElementSize(GetClassOfManagedObject(reinterpret_cast<MonoObject*>(data)));
    return ScriptArrayTransferBytes(count, realSize, elementSize);
}
void ComputeBuffer_InternalSetData(MonoObject* self, MonoArray* data, int elementSize)
{
    ComputeBuffer* record = GetNativeRecordOrRaise<ComputeBuffer>(self);
    const size_t bytes = TransferBytes(data, elementSize);
    // For index 0 the element size does not affect the address, so 1 serves for any element type.
    if (bytes > 0)
        record->SetData(ManagedArrayElementAddress(data, 0, 1), bytes);
}
void ComputeBuffer_InternalGetData(MonoObject* self, MonoArray* data, int elementSize)
{
    ComputeBuffer* record = GetNativeRecordOrRaise<ComputeBuffer>(self);
    // Here the bytes are written into the managed array, so this limit is what keeps the copy
    // inside the managed object.
    const size_t bytes = TransferBytes(data, elementSize);
    if (bytes > 0)
        record->GetData(ManagedArrayElementAddress(data, 0, 1), bytes);
}
void ComputeBuffer_CopyCount(MonoObject* source, MonoObject* destination, int destinationOffset)
{
    // Uses the lookup that can return null, as DestroyBuffer does, so a missing record on either
    // side is left to CopyCount.
    ComputeBuffer::CopyCount(GetComputeBufferRecord(source), GetComputeBufferRecord(destination),
                             uint32_t(destinationOffset));
}

const InternalCallEntry kBufferCalls[] = {
    InternalCall<&ComputeBuffer_InitBuffer>("KavraEngine.ComputeBuffer::InitBuffer"),
    InternalCall<&ComputeBuffer_DestroyBuffer>("KavraEngine.ComputeBuffer::DestroyBuffer"),
    InternalCall<&ComputeBuffer_get_count>("KavraEngine.ComputeBuffer::get_count"),
    InternalCall<&ComputeBuffer_get_stride>("KavraEngine.ComputeBuffer::get_stride"),
    InternalCall<&ComputeBuffer_InternalSetData>("KavraEngine.ComputeBuffer::InternalSetData"),
    InternalCall<&ComputeBuffer_InternalGetData>("KavraEngine.ComputeBuffer::InternalGetData"),
    InternalCall<&ComputeBuffer_CopyCount>("KavraEngine.ComputeBuffer::CopyCount"),
};
} // namespace

// The arrays are local to this file and are exposed by these lines, one table for each managed
// class.
KAVRA_INTERNAL_CALL_TABLE(ComputeShader, kShaderCalls);
KAVRA_INTERNAL_CALL_TABLE(ComputeBuffer, kBufferCalls);

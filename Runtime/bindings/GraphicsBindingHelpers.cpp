/*
 * Turns managed arguments into native values and stops calls whose preconditions do not hold. The
 * class lookup runs before an array is created, so a missing value class raises and no array is
 * made. The SetPass state is a single shared record: a material pass has to fill it before the
 * immediate draws ask for its channels, and each request checks again that the shader still
 * exists. Buffer handles go through the record lookup, so a null object ends as handle 0.
 */
#include "Runtime/bindings/GraphicsBindingHelpers.h"

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/graphics/ComputeShader.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/objects/Object.h"

FastPropertyName ScriptingStringToPropertyName(MonoString* name)
{
    FastPropertyName result;
    if (name != nullptr)
        result.Init(ScriptingStringToCpp(name).c_str());
    return result;
}

MonoClass* GetCommonClassOrRaise(MonoClass* CommonScriptingClasses::*member)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesOrNull();
    MonoClass* klass = common ? common->*member : nullptr;
    if (klass == nullptr)
        RaiseKavraException("%s", "The engine's value classes are not loaded.");
    return klass;
}

MonoArray* NewCommonValueArray(MonoClass* CommonScriptingClasses::*member, int elementSize, int count)
{
    return NewManagedArray(GetCommonClassOrRaise(member), elementSize, count < 0 ? 0 : count);
}

void RaiseIfNotReadable(const Texture2D& texture)
{
    if (!texture.IsReadable())
        RaiseKavraException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
                            "can make the texture readable in the Texture Import Settings.",
                            texture.GetName());
}

LastSetPassState& GetLastSetPassState()
{
    // Created on first use with ID 0 and null channels, which GetLastSetPassChannels reads as no
    // pass set yet.
    static LastSetPassState state;
    return state;
}

const ChannelBindings* GetLastSetPassChannels(const char* what)
{
    const LastSetPassState& state = GetLastSetPassState();
    // The channels belong to the shader's pass: gone with the shader.
    if (state.shaderInstanceID == 0 || state.channels == nullptr ||
        FindObjectByInstanceID(state.shaderInstanceID) == nullptr)
    {
        ErrorString(FormatString("%s requires material.SetPass before!", what).c_str());
        return nullptr;
    }
    return state.channels;
}

ComputeBuffer* GetComputeBufferRecord(MonoObject* buffer)
{
    return buffer ? static_cast<ComputeBuffer*>(GetManagedRecordPointer(buffer)) : nullptr;
}

ComputeBufferID GetComputeBufferHandle(MonoObject* buffer)
{
    ComputeBuffer* record = GetComputeBufferRecord(buffer);
    return record ? record->GetBufferHandle() : 0;
}

size_t ScriptArrayTransferBytes(int count, int realElementSize, int claimedElementSize)
{
    if (count <= 0 || realElementSize <= 0 || claimedElementSize <= 0)
        return 0;
    // Both factors are widened before multiplying, so a large count does not overflow int. For 10
    // elements of 12 real bytes, a claim of 16 gives 160 against 120 and returns 120, while a
    // claim of 4 returns 40.
    const size_t claimed = size_t(count) * size_t(claimedElementSize);
    const size_t real = size_t(count) * size_t(realElementSize);
    return claimed < real ? claimed : real;
}

#pragma once
// What the graphics bindings share: property names as scripts give them,
// arrays of the engine's value types, the readable guard of textures, the
// state a material's SetPass leaves for the immediate draws, and compute
// buffer handles.
#include <cstddef>
#include <cstdint>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/shaders/FastPropertyName.h"

class Texture2D;
class ComputeBuffer;
struct ScriptingTextureDrawRequest;
struct ChannelBindings;
typedef uint32_t ComputeBufferID;

// A property name of a script: interned; a null string is -1.
FastPropertyName ScriptingStringToPropertyName(MonoString* name);

// The class of the scripting manager's table of common classes; raises when
// the runtime has no table or the class is missing.
MonoClass* GetCommonClassOrRaise(MonoClass* CommonScriptingClasses::*member);
// A new array of count elements of that value class, zeroed.
MonoArray* NewCommonValueArray(MonoClass* CommonScriptingClasses::*member, int elementSize, int count);

// An object argument that may be null: null and destroyed objects give null.
template<class T>
inline T* OptionalNative(MonoObject* wrapper)
{
    return ManagedObjectRef<T>::GetPtr(wrapper);
}

// The texture of `this` for a pixel call: raises KavraException when its
// pixels are not readable by scripts.
void RaiseIfNotReadable(const Texture2D& texture);
template<class T>
T& ReadableTextureOrRaise(MonoObject* self)
{
    T& texture = ManagedObjectRef<T>::GetReference(self);
    RaiseIfNotReadable(texture);
    return texture;
}

// What the last material SetPass left for the immediate mesh and renderer
// draws: the material's shader (instance ID) and the channels of the pass.
struct LastSetPassState
{
    int shaderInstanceID = 0;
    const ChannelBindings* channels = nullptr;
};
LastSetPassState& GetLastSetPassState();
// The channels of the last pass set when its shader still exists; null
// (after the error "<what> requires material.SetPass before!") otherwise.
const ChannelBindings* GetLastSetPassChannels(const char* what);

// The bytes a script's array may give or take: elementSize x count as the
// script claims them, never more than the array really holds (count x
// realElementSize); 0 for negative claims.
size_t ScriptArrayTransferBytes(int count, int realElementSize, int claimedElementSize);

// The native compute buffer behind a managed ComputeBuffer (its first field),
// or null.
ComputeBuffer* GetComputeBufferRecord(MonoObject* buffer);
// Its device handle; 0 for a null object, record or handle.
ComputeBufferID GetComputeBufferHandle(MonoObject* buffer);

// Sees every texture draw request that reaches the engine, before it is
// checked (host tests record the GUI's draws); null removes it.
typedef void (*TextureDrawObserverFn)(const ScriptingTextureDrawRequest& request);
void SetTextureDrawObserver(TextureDrawObserverFn observer);

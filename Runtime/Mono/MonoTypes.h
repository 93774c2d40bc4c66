/*
 * Brings in the embedding headers of the Mono runtime and names its pointer types with plain
 * typedefs, so a ScriptingObjectPtr and a MonoObject* are one type that mixes freely, with no
 * conversion and no check between the two sets of names.
 */
#pragma once
// The embedded runtime's handle types under the engine's scripting names.
#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/environment.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-debug.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>
#include <mono/metadata/threads.h>
#include <mono/metadata/tokentype.h>
#include <mono/utils/mono-error.h>

typedef MonoObject* ScriptingObjectPtr;
typedef MonoString* ScriptingStringPtr;
typedef MonoArray* ScriptingArrayPtr;
typedef MonoClass* ScriptingClassPtr;
typedef MonoMethod* ScriptingMethodPtr;
typedef MonoException* ScriptingExceptionPtr;
typedef MonoImage* ScriptingImagePtr;
typedef MonoType* ScriptingTypePtr;
typedef MonoClassField* ScriptingFieldPtr;
typedef MonoReflectionType* ScriptingSystemTypePtr;
// An integer and not a pointer: it has to be turned into an object through the runtime before use.
typedef uint32_t ScriptingGCHandle;

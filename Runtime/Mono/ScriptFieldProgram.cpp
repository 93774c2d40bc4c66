// Building and caching script field transfer programs: which fields are
// transferred, their kinds, and the nesting of serializable classes.
#include <atomic>
#include <cstring>
#include <vector>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptFieldAccess.h"
#include "Runtime/Mono/ScriptFieldRecords.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/Thread.h"

namespace
{
// Falls back to a table of null entries, so callers can read a class from the result without
// testing the table itself. An unknown class then shows up as a null entry.
const CommonScriptingClasses& Common()
{
    static const CommonScriptingClasses kEmpty = {};
    const CommonScriptingClasses* common = GetCommonScriptingClassesOrNull();
    return common ? *common : kEmpty;
}

// A null class gives 0, which matches none of the type codes tested here.
int TypeCodeOfClass(MonoClass* klass)
{
    return klass ? GetManagedTypeCode(GetManagedClassType(klass)) : 0;
}

// Codes refused for a plain field and for the elements of a one-dimensional array. The 8-bit
// codes, I4, bool and the floating-point codes pass.
bool IsRejectedNumericCode(int code)
{
    switch (code)
    {
    case MONO_TYPE_CHAR:
    case MONO_TYPE_I2:
    case MONO_TYPE_U2:
    case MONO_TYPE_U4:
    case MONO_TYPE_I8:
    case MONO_TYPE_U8: return true;
    default: return false;
    }
}

// Joins namespace and name with "::", so class Foo in namespace Game gives "Game::Foo", and a
// class without a namespace gives just "Foo".
EngineString QualifiedClassName(MonoClass* klass)
{
    const char* ns = GetManagedClassNamespace(klass);
    if (ns == nullptr || ns[0] == '\0')
        return EngineString(GetManagedClassName(klass));
    return FormatString("%s::%s", ns, GetManagedClassName(klass));
}

void ReportDepthLimit(MonoClass* declaringClass)
{
    int context = 0;
    // The script is looked up on the main thread only. On other threads, or when no script is
    // found, the message is logged with context 0.
    if (IsMainThread())
    {
        if (ScriptingManager* manager = GetScriptingManagerPtr())
        {
            if (MonoScript* script = manager->FindScriptForClass(declaringClass))
                context = script->GetInstanceID();
        }
    }
    EngineString message =
        FormatString("Serialization depth limit exceeded at '%s'. There may be an object composition cycle in "
                     "one or more of your serialized classes.",
                     QualifiedClassName(declaringClass).c_str());
    LogReport(message, 0, __FILE__, __LINE__, kLogModeError, context, 0);
}

// Decides from the cheapest facts to the dearest: field flags, type, depth, name, and last
// visibility, which may need an attribute lookup. A false result leaves the field out of the
// program without a message, except at the depth limit, where the first such field is reported.
bool ShouldTransferField(ScriptTransferProgram& program, MonoClass* declaringClass, int depth, MonoClassField* field,
                         MonoClass* fieldClass, int typeCode)
{
    const CommonScriptingClasses& common = Common();
    const UInt32 flags = GetFieldFlags(field);
    // static, init-only (readonly), not-serialized; constants are static.
    if (flags & 0xb0)
        return false;
    if (IsRejectedNumericCode(typeCode))
        return false;
    // An array is judged by its elements, so a long[] field is dropped just as a long field is.
    if (typeCode == MONO_TYPE_SZARRAY &&
        IsRejectedNumericCode(TypeCodeOfClass(mono_class_get_element_class(fieldClass))))
        return false;
    if (typeCode == MONO_TYPE_CLASS)
    {
        if (common.multicastDelegate && IsSubclassOf(fieldClass, common.multicastDelegate))
            return false;
        // A class holding a field of its own type, such as a Node with a Node next, would nest
        // until the depth limit. Engine objects are exempt because they are stored as references,
        // not nested. A longer cycle, A to B to A, passes this test and is ended by the depth
        // limit below.
        if (fieldClass == declaringClass && !IsSubclassOf(fieldClass, common.engineObject))
            return false;
    }
    // Only class, array and list fields are cut off at the limit. Structs may go on, since a
    // struct cannot contain itself except through one of those. References to engine objects have
    // the class code too, so they are also dropped at this depth.
    if (depth >= kScriptFieldMaxDepth && (typeCode == MONO_TYPE_CLASS || IsArrayOrList(fieldClass)))
    {
        // One message is enough: BuildNested carries the flag through nested classes and
        // BuildTransferCache carries it from one program to the next.
        if (!program.depthReported)
        {
            ReportDepthLimit(declaringClass);
            program.depthReported = true;
        }
        return false;
    }
    if (std::strchr(GetFieldName(field), '.') != nullptr)
        return false;
    // Public fields need no attribute. Other fields need one on the declaring class or on the
    // field itself, and stay out when neither attribute class is known.
    if (IsPublicFieldFlags(flags))
        return true;
    if (common.serializePrivateVariables && ClassHasAttribute(declaringClass, common.serializePrivateVariables))
        return true;
    return common.serializeField && FieldHasAttribute(declaringClass, field, common.serializeField);
}

// The command must not refer into program.commands itself, because reserve may move the storage
// before the copy is made. Capacity goes 0, 1, 2, 4, 8.
void Append(ScriptTransferProgram& program, const ScriptTransferCommand& command)
{
    // Doubling growth, from 1.
    if (program.commands.size() == program.commands.capacity())
        program.commands.reserve(program.commands.capacity() == 0 ? 1 : program.commands.capacity() * 2);
    program.commands.push_back(command);
}

ScriptTransferCommand MakeCommand(ScriptCommandType type, const ScriptTransferField& field)
{
    ScriptTransferCommand command = {};
    command.type = type;
    command.field = field;
    return command;
}

// Builds the nested program of a serializable class one level deeper.
void BuildNested(MonoClass* klass, int depth, ScriptTransferKey key, ScriptTransferProgram& parent,
                 ScriptTransferProgram& nested)
{
    // The flag travels into the nested build and back out, so a limit already reported stays
    // silent for this class and for the fields that follow it in the parent.
    nested.depthReported = parent.depthReported;
    // This is where depth grows; walking up to a base class keeps it unchanged. Passing false
    // gives the nested class its own callback commands.
    BuildScriptTransferProgram(klass, depth + 1, key, nested, false);
    parent.depthReported = nested.depthReported;
}

// Emits one array command for elements of a known kind, or a nested-array command followed by the
// commands of the element class. Each early return leaves the field out of the program.
void AddArrayFieldCommand(const ScriptTransferField& field, int depth, ScriptTransferKey key,
                          ScriptTransferProgram& program)
{
    ScriptTransferCommand command = MakeCommand(kScriptCommandArray, field);
    MonoClass* arrayClass = field.fieldClass;
    if (field.typeCode != MONO_TYPE_SZARRAY)
    {
        // A core-library List`1: its items array and size live in the list object.
        MonoClassField* items = GetListItemsField(field.fieldClass);
        MonoClassField* size = GetListSizeField(field.fieldClass);
        if (items == nullptr || size == nullptr)
            return;
        command.isList = true;
        command.listItemsOffset = GetFieldOffset(items);
        command.listSizeOffset = GetFieldOffset(size);
        arrayClass = GetFieldClass(items);
    }
    // For a list this is the element class of its items array, so List<int> and int[] both arrive
    // at int and share the code below.
    MonoClass* elementClass = arrayClass ? mono_class_get_element_class(arrayClass) : nullptr;
    if (elementClass == nullptr)
        return;
    command.elementClass = elementClass;
    command.elementSize = ManagedArrayElementSize(elementClass);

    // The field is passed along so that an error about an unsupported enum element can name it.
    const int elementCode = TypeCodeOfClass(elementClass);
    bool mayHoldReferences = false;
    const ScriptFieldKind kind = ClassifyScriptFieldType(elementClass, elementCode, field.field, mayHoldReferences);
    if (kind != kScriptFieldNone)
    {
        // In a references-only program an int array gets no command, while an array of engine
        // objects keeps its own.
        if (key.referencesOnly && !mayHoldReferences)
            return;
        command.kind = kind;
        Append(program, command);
        return;
    }
    // Only plain struct and class codes may nest. An element that is itself an array or a list has
    // another code, so int[][] yields no command.
    if ((elementCode == MONO_TYPE_VALUETYPE || elementCode == MONO_TYPE_CLASS) &&
        IsSerializableScriptClass(elementClass))
    {
        ScriptTransferProgram nested;
        BuildNested(elementClass, depth, key, program, nested);
        // Callback commands count here too, so an element class that receives callbacks is kept
        // even if it holds no references.
        if (key.referencesOnly && nested.commands.empty())
            return;
        command.type = kScriptCommandNestedArray;
        // The count covers all commands that follow for this element, deeper levels included, and
        // RunCommands uses it to step over them. An int plus a nested struct of two floats
        // flattens to int, block, float, float, so the count is 4.
        command.count = int(nested.commands.size());
        Append(program, command);
        for (const ScriptTransferCommand& c : nested.commands)
            Append(program, c);
    }
}

// Tries the three shapes in turn: array or list, known kind, nested class. The known kinds come
// before nesting so that a struct such as Vector3 is stored as one value rather than field by
// field. A type that fits none of them adds no command.
void AddFieldCommand(const ScriptTransferField& field, int depth, ScriptTransferKey key, ScriptTransferProgram& program)
{
    if (IsArrayOrList(field.fieldClass))
    {
        AddArrayFieldCommand(field, depth, key, program);
        return;
    }
    bool mayHoldReferences = false;
    const ScriptFieldKind kind =
        ClassifyScriptFieldType(field.fieldClass, field.typeCode, field.field, mayHoldReferences);
    if (kind != kScriptFieldNone)
    {
        if (key.referencesOnly && !mayHoldReferences)
            return;
        ScriptTransferCommand command = MakeCommand(kScriptCommandField, field);
        command.kind = kind;
        // Set on single bool fields only; arrays of bool keep the plain flags.
        if (kind == kScriptFieldBool)
            command.field.metaFlags |= kAnimatableBoolMask;
        Append(program, command);
        return;
    }
    if ((field.typeCode == MONO_TYPE_VALUETYPE || field.typeCode == MONO_TYPE_CLASS) &&
        IsSerializableScriptClass(field.fieldClass))
    {
        ScriptTransferProgram nested;
        BuildNested(field.fieldClass, depth, key, program, nested);
        // Outside references-only programs an empty nested class still gets its block command,
        // with a count of 0.
        if (key.referencesOnly && nested.commands.empty())
            return;
        ScriptTransferCommand command = MakeCommand(kScriptCommandNestedBlock, field);
        command.count = int(nested.commands.size());
        Append(program, command);
        for (const ScriptTransferCommand& c : nested.commands)
            Append(program, c);
    }
}

// Adds a command only if the class implements the callback interface and the method resolves.
// Because resolution starts from an object of the class itself, it finds the most derived
// implementation, and base class passes need no callback command of their own.
void AddSerializationCallbackCommand(const ScriptingMethod& interfaceMethod, MonoClass* klass,
                                     ScriptTransferProgram& program, bool after, bool before)
{
    const CommonScriptingClasses& common = Common();
    if (interfaceMethod.IsNull() || common.iSerializationCallbackReceiver == nullptr ||
        !IsSubclassOf(klass, common.iSerializationCallbackReceiver))
        return;
    // The implementation is resolved on an object that is never constructed.
    MonoObject* probe = NewManagedObject(klass);
    ScriptingMethod method = ResolveVirtualMethod(probe, interfaceMethod);
    if (method.IsNull())
        return;
    ScriptTransferCommand command = {};
    command.type = kScriptCommandCallback;
    command.method = method;
    command.before = before;
    command.after = after;
    Append(program, command);
}

void DeleteProgram(ScriptTransferProgram* program)
{
    if (program)
        KAVRA_DELETE(program, kMemMono);
}

// Builds the programs for all four keys in one go, so a published cache is complete and is not
// changed later. The flag goes from program to program, which keeps a depth error to one message
// for the class.
ScriptTransferCache* BuildTransferCache(MonoClass* klass, bool& depthReported)
{
    // Raw aligned memory with placement new, so DestroyScriptTransferCache has to run the
    // destructor by hand and then free the block.
    void* memory = KAVRA_MALLOC_ALIGNED(kMemMono, sizeof(ScriptTransferCache), 16);
    ScriptTransferCache* cache = new (memory) ScriptTransferCache();
    const ScriptTransferKey keys[4] = {kScriptReadKey, kScriptWriteKey, kScriptTypeTreeKey, kScriptRemapKey};
    for (const ScriptTransferKey& key : keys)
    {
        ScriptTransferProgram* program = KAVRA_NEW(ScriptTransferProgram, kMemMono)();
        program->depthReported = depthReported;
        BuildScriptTransferProgram(klass, 0, key, *program, false);
        depthReported = program->depthReported;
        ScriptTransferCache::Slot& slot = cache->slots[cache->count++];
        slot.backEnd = key.backEnd;
        slot.referencesOnly = key.referencesOnly;
        slot.program = program;
    }
    return cache;
}

// Restores the type of the untyped pointer that the script cache stores.
void DestroyTransferCacheFromScriptCache(void* cache)
{
    DestroyScriptTransferCache(static_cast<ScriptTransferCache*>(cache));
}
} // namespace

// Matches one-dimensional arrays and the core library's list. A multidimensional array such as
// int[,] has a different type code and does not match.
bool IsArrayOrList(MonoClass* klass)
{
    if (klass == nullptr)
        return false;
    return TypeCodeOfClass(klass) == MONO_TYPE_SZARRAY || IsCoreLibraryList(klass);
}

// Tells whether a class may be stored field by field: marked serializable, concrete, not an open
// generic parameter, and from a loaded script assembly rather than the core library. Without a
// MonoManager no class qualifies.
bool IsSerializableScriptClass(MonoClass* klass)
{
    if (klass == nullptr)
        return false;
    const UInt32 flags = GetManagedClassFlags(klass);
    if (!(flags & MONO_TYPE_ATTR_SERIALIZABLE) || (flags & MONO_TYPE_ATTR_ABSTRACT) ||
        (flags & MONO_TYPE_ATTR_INTERFACE))
        return false;
    const int code = TypeCodeOfClass(klass);
    if (code == MONO_TYPE_VAR || code == MONO_TYPE_MVAR)
        return false;
    MonoImage* image = GetManagedClassImage(klass);
    if (image == GetCoreLibraryImage())
        return false;
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr && manager->IsLoadedAssemblyImage(image);
}

// Simple types are settled by the type code alone, so the class may be null for them. The rest are
// matched by class: exact engine values, enums, exact record classes, then anything derived from
// the engine object class. The field serves only the error message and may be null.
// mayHoldReferences is written on every path.
ScriptFieldKind ClassifyScriptFieldType(MonoClass* klass, int typeCode, MonoClassField* field, bool& mayHoldReferences)
{
    mayHoldReferences = false;
    switch (typeCode)
    {
    case MONO_TYPE_BOOLEAN: return kScriptFieldBool;
    case MONO_TYPE_U1: return kScriptFieldUInt8;
    case MONO_TYPE_CHAR:
    case MONO_TYPE_U2: return kScriptFieldUInt16;
    case MONO_TYPE_I1: return kScriptFieldSInt8;
    case MONO_TYPE_I2: return kScriptFieldSInt16;
    case MONO_TYPE_I4: return kScriptFieldInt32;
    case MONO_TYPE_U4: return kScriptFieldUInt32;
    case MONO_TYPE_I8: return kScriptFieldSInt64;
    case MONO_TYPE_U8: return kScriptFieldUInt64;
    case MONO_TYPE_R4: return kScriptFieldFloat;
    case MONO_TYPE_R8: return kScriptFieldDouble;
    case MONO_TYPE_STRING: return kScriptFieldString;
    default: break;
    }
    if (klass == nullptr)
        return kScriptFieldNone;
    const CommonScriptingClasses& c = Common();
    const std::pair<MonoClass*, ScriptFieldKind> values[] = {
        {c.vector3, kScriptFieldVector3},       {c.vector2, kScriptFieldVector2},
        {c.vector4, kScriptFieldVector4},       {c.rect, kScriptFieldRect},
        {c.quaternion, kScriptFieldQuaternion}, {c.matrix4x4, kScriptFieldMatrix4x4},
        {c.bounds, kScriptFieldBounds},         {c.color, kScriptFieldColor},
        {c.color32, kScriptFieldColor32},       {c.layerMask, kScriptFieldLayerMask}};
    for (const auto& entry : values)
    {
        if (entry.first && entry.first == klass)
            return entry.second;
    }
    if (IsEnumClass(klass))
    {
        // An enum is stored as its base type, and only int and byte bases are supported. An enum
        // based on byte becomes UInt8; one based on short is reported and left out.
        const int base = GetManagedTypeCode(GetEnumBaseType(klass));
        if (base == MONO_TYPE_I4)
            return kScriptFieldInt32;
        if (base == MONO_TYPE_U1)
            return kScriptFieldUInt8;
        EngineString message;
        if (field)
        {
            // mono_type_get_name returns an allocated string that the caller must free, which is
            // done once the message has been formatted from it.
            char* enumName = mono_type_get_name(GetManagedClassType(klass));
            message =
                FormatString("Unsupported enum type '%s' used for field '%s' in class '%s'", enumName ? enumName : "",
                             GetFieldName(field), GetManagedClassName(GetFieldParent(field)));
            mono_free(enumName);
        }
        else
        {
            message = FormatString("Unsupported enum type '%s'", GetManagedClassName(klass));
        }
        LogReport(message, 0, __FILE__, __LINE__, kLogModeError, 0, 0);
        return kScriptFieldNone;
    }
    const std::pair<MonoClass*, ScriptFieldKind> records[] = {{c.animationCurve, kScriptFieldAnimationCurve},
                                                              {c.gradient, kScriptFieldGradient},
                                                              {c.rectOffset, kScriptFieldRectOffset},
                                                              {c.guiStyle, kScriptFieldGUIStyle}};
    for (const auto& entry : records)
    {
        if (entry.first && entry.first == klass)
        {
            // Of these records only GUIStyle contains references, its state backgrounds and its
            // font, so references-only programs skip the other three.
            mayHoldReferences = entry.second == kScriptFieldGUIStyle;
            return entry.second;
        }
    }
    if (typeCode == MONO_TYPE_CLASS && c.engineObject && IsSubclassOf(klass, c.engineObject))
    {
        mayHoldReferences = true;
        return kScriptFieldObjectReference;
    }
    return kScriptFieldNone;
}

// Appends commands in a fixed order: before-callback, base class fields, own fields,
// after-callback. For C derived from B derived from MonoBehaviour that gives before, fields of B,
// fields of C, after. The base pass leaves out both callbacks so they appear once per object.
void BuildScriptTransferProgram(MonoClass* klass, int depth, ScriptTransferKey key, ScriptTransferProgram& program,
                                bool baseClassPass)
{
    if (klass == nullptr)
        return;
    const CommonScriptingClasses& common = Common();
    if (!baseClassPass)
        AddSerializationCallbackCommand(common.onBeforeSerialize, klass, program, false, true);

    // The walk stops below the engine base classes and System.Object, whose fields are not
    // transferred. Script base classes are taken without asking whether they are marked
    // serializable.
    MonoClass* parent = GetManagedParentClass(klass);
    if (parent && parent != common.monoBehaviour && parent != common.scriptableObject && parent != common.systemObject)
        BuildScriptTransferProgram(parent, depth, key, program, true);

    std::vector<MonoClassField*> fields;
    CollectManagedFields(klass, fields);
    for (MonoClassField* field : fields)
    {
        MonoType* type = GetFieldType(field);
        MonoClass* fieldClass = ClassFromType(type);
        const int typeCode = GetManagedTypeCode(type);
        if (!ShouldTransferField(program, klass, depth, field, fieldClass, typeCode))
            continue;
        ScriptTransferField descriptor;
        descriptor.field = field;
        descriptor.name = GetFieldName(field);
        descriptor.typeName = fieldClass ? GetManagedClassName(fieldClass) : "";
        descriptor.fieldClass = fieldClass;
        descriptor.typeCode = typeCode;
        // The offset includes the object header. FieldAddress subtracts the header again for
        // structs that lie in place inside another object or an array.
        descriptor.offset = GetFieldOffset(field);
        descriptor.metaFlags = kScriptFieldMetaFlags;
        AddFieldCommand(descriptor, depth, key, program);
    }

    if (!baseClassPass)
        AddSerializationCallbackCommand(common.onAfterDeserialize, klass, program, true, false);
}

// Returns a program owned by the script cache, which the caller must not delete. Null means there
// is no cache or class, or no slot for the key; RunProgram then builds a program of its own.
// depthReported is touched only when this call builds the programs.
const ScriptTransferProgram* GetScriptTransferProgram(MonoScriptCache* scriptCache, ScriptTransferKey key,
                                                      bool& depthReported)
{
    if (scriptCache == nullptr || scriptCache->klass == nullptr)
        return nullptr;
    // The acquire load pairs with the exchange below, so a thread that sees the pointer also sees
    // the filled slots.
    ScriptTransferCache* cache =
        static_cast<ScriptTransferCache*>(scriptCache->transferCache.load(std::memory_order_acquire));
    while (cache == nullptr)
    {
        // Built without a lock; the first to publish wins, the others drop theirs.
        ScriptTransferCache* built = BuildTransferCache(scriptCache->klass, depthReported);
        void* expected = nullptr;
        if (scriptCache->transferCache.compare_exchange_strong(expected, built, std::memory_order_seq_cst))
            cache = built;
        else
        {
            // The losing cache was never published, so no other thread can hold it. The loop then
            // continues with the winner's pointer, and builds again if that has become null.
            DestroyScriptTransferCache(built);
            cache = static_cast<ScriptTransferCache*>(scriptCache->transferCache.load(std::memory_order_acquire));
        }
    }
    for (int i = 0; i < cache->count; ++i)
    {
        const ScriptTransferCache::Slot& slot = cache->slots[i];
        if (slot.backEnd == key.backEnd && slot.referencesOnly == key.referencesOnly)
            return slot.program;
    }
    return nullptr;
}

// Undoes BuildTransferCache: the programs first, then the destructor, then the raw block. No
// thread may still be running one of these programs.
void DestroyScriptTransferCache(ScriptTransferCache* cache)
{
    if (cache == nullptr)
        return;
    for (int i = 0; i < cache->count; ++i)
        DeleteProgram(cache->slots[i].program);
    cache->~ScriptTransferCache();
    KAVRA_FREE(kMemMono, cache);
}

MonoObject* ManagedObjectFromInstanceID(int instanceID, UInt32 transferFlags)
{
    return GetManagedReference(instanceID, int(transferFlags));
}

// The script cache keeps its programs behind an untyped pointer, so it needs this function to free
// them with the right type.
void InitScriptFieldTransfer()
{
    SetScriptTransferCacheDestroyer(DestroyTransferCacheFromScriptCache);
}

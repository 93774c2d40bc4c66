#pragma once
// Transfer of the serialized managed fields of script objects. A script
// class's fields are classified once into a flat program of fixed-size
// commands per back end; running a program reads, writes, describes or
// remaps the fields of one managed instance.
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/foundation/DynamicArray.h"

class BinaryObjectReader;
class BinaryObjectWriter;
class TypeTreeBuilder;
class ReferenceRemapper;
struct MonoScriptCache;

// The kinds of a transferable field, in classification order.
enum ScriptFieldKind : UInt8
{
    kScriptFieldNone = 0,
    kScriptFieldBool,
    kScriptFieldUInt8,
    kScriptFieldUInt16,
    kScriptFieldSInt8,
    kScriptFieldSInt16,
    kScriptFieldInt32,
    kScriptFieldUInt32,
    kScriptFieldSInt64,
    kScriptFieldUInt64,
    kScriptFieldFloat,
    kScriptFieldDouble,
    kScriptFieldString,
    kScriptFieldVector3,
    kScriptFieldVector2,
    kScriptFieldVector4,
    kScriptFieldRect,
    kScriptFieldQuaternion,
    kScriptFieldMatrix4x4,
    kScriptFieldBounds,
    kScriptFieldColor,
    kScriptFieldColor32,
    kScriptFieldLayerMask,
    kScriptFieldAnimationCurve,
    kScriptFieldGradient,
    kScriptFieldRectOffset,
    kScriptFieldGUIStyle,
    kScriptFieldObjectReference,
    kScriptFieldKindCount
};

enum ScriptTransferBackEnd : UInt8
{
    kScriptBackEndBinaryRead = 1,
    kScriptBackEndBinaryWrite = 3,
    kScriptBackEndTypeTree = 6,
    kScriptBackEndRemap = 7,
};

struct ScriptTransferKey
{
    UInt8 backEnd;
    UInt8 referencesOnly;
};
constexpr ScriptTransferKey kScriptReadKey = {kScriptBackEndBinaryRead, 0};
constexpr ScriptTransferKey kScriptWriteKey = {kScriptBackEndBinaryWrite, 0};
constexpr ScriptTransferKey kScriptTypeTreeKey = {kScriptBackEndTypeTree, 0};
constexpr ScriptTransferKey kScriptRemapKey = {kScriptBackEndRemap, 1};

// Field metaflags every script field carries (Bool adds 0x100).
constexpr UInt32 kScriptFieldMetaFlags = 0x800;
// Fields nested this deep or deeper that could recurse are skipped.
constexpr int kScriptFieldMaxDepth = 8;

enum ScriptCommandType : UInt8
{
    kScriptCommandField,       // one value of `kind`
    kScriptCommandArray,       // array or list of `kind` elements
    kScriptCommandNestedBlock, // the next `count` commands describe a nested class field
    kScriptCommandNestedArray, // the next `count` commands describe each element
    kScriptCommandCallback,    // OnBeforeSerialize / OnAfterDeserialize
};

struct ScriptTransferField
{
    MonoClassField* field;
    const char* name;
    const char* typeName; // name of the field type's class
    MonoClass* fieldClass;
    int typeCode;
    int offset; // runtime offset, counting the object header
    UInt32 metaFlags;
};

// Every command has the same size so a block can be skipped by count.
struct ScriptTransferCommand
{
    ScriptCommandType type;
    ScriptFieldKind kind; // field kind, or element kind of an array
    bool isList;          // array commands: a core-library List`1
    bool before, after;   // callback commands
    ScriptTransferField field;
    MonoClass* elementClass; // array commands
    int elementSize;         // array commands: managed element size
    int listItemsOffset;     // list commands: offsets inside the List object
    int listSizeOffset;
    int count;              // nested commands: commands that follow
    ScriptingMethod method; // callback commands
};

struct ScriptTransferProgram
{
    DynamicArray<ScriptTransferCommand> commands{kMemDynamicArray};
    bool depthReported = false;
};

// Programs of one script class, owned by its script cache.
struct ScriptTransferCache
{
    static const int kSlotCount = 7;
    struct Slot
    {
        UInt8 backEnd;
        UInt8 referencesOnly;
        ScriptTransferProgram* program;
    };
    int count = 0;
    Slot slots[kSlotCount] = {};
};

// What every command runs against. Without an object header the data is raw
// value-type data, and runtime field offsets are moved back by the header.
struct ScriptTransferContext
{
    bool hasObjectHeader;
    UInt8* data;
    MonoClass* klass;
};

// Size of the managed object header that field offsets count.
constexpr int kManagedObjectHeaderSize = int(sizeof(MonoObject));

// Runs the class's program of the back end on the managed instance. The
// cache may be null: a temporary program is then built and dropped.
void TransferScriptFields(BinaryObjectReader& transfer, MonoObject* instance, MonoClass* klass, MonoScriptCache* cache);
void TransferScriptFields(BinaryObjectWriter& transfer, MonoObject* instance, MonoClass* klass, MonoScriptCache* cache);
void TransferScriptFields(TypeTreeBuilder& transfer, MonoObject* instance, MonoClass* klass, MonoScriptCache* cache);
void TransferScriptFields(ReferenceRemapper& transfer, MonoObject* instance, MonoClass* klass, MonoScriptCache* cache);

// The cached program of the key; builds and publishes all four on first use.
// Null without a cache.
const ScriptTransferProgram* GetScriptTransferProgram(MonoScriptCache* cache, ScriptTransferKey key,
                                                      bool& depthReported);
// Appends the commands of one class at a nesting depth.
void BuildScriptTransferProgram(MonoClass* klass, int depth, ScriptTransferKey key, ScriptTransferProgram& program,
                                bool baseClassPass = false);
void DestroyScriptTransferCache(ScriptTransferCache* cache);

bool IsArrayOrList(MonoClass* klass);
bool IsSerializableScriptClass(MonoClass* klass);
// The kind of a value of the class (type code of its type); none when not
// transferable. Sets mayHoldReferences for GUIStyle and object references.
// `field` names the field in the unsupported-enum message (may be null).
ScriptFieldKind ClassifyScriptFieldType(MonoClass* klass, int typeCode, MonoClassField* field, bool& mayHoldReferences);

// The managed object of an instance ID under the transfer flags (loading
// thread aware); null for 0 and for objects that are gone.
MonoObject* ManagedObjectFromInstanceID(int instanceID, UInt32 transferFlags);

// Installs the cache destroyer and the internal calls of the engine value
// classes (AnimationCurve, Gradient, RectOffset, GUIStyle). Call before the
// first script transfer, after the runtime started.
void InitScriptFieldTransfer();

// The transfer concept: every serializable class describes its fields once, in
//     template<class TransferFunction> void Transfer(TransferFunction& transfer);
// and four back ends run that description: BinaryObjectWriter,
// BinaryObjectReader, ReferenceRemapper and TypeTreeBuilder (Runtime/persistence).
//
// This header is deliberately free of the back ends: class code compiles
// against it alone, and the back ends are instantiated where they are known
// (IMPLEMENT_OBJECT_SERIALIZE, expanded in a file that includes them).
//
// What a back end offers (checked by the TransferBackEnd concept below):
//   template<class T> void Transfer(T& data, const char* name, uint32_t metaFlags = 0);
//       one field; dispatches on T through SerializeTraits<T>::Transfer
//       (the builder opens a node of type SerializeTraits<T>::GetTypeString()
//       around it, the remapper pushes metaFlags around it).
//   template<class T> void TransferBasicData(T& data);      scalars (sizeof bytes)
//   template<class C> void TransferSTLStyleArray(C& c, uint32_t metaFlags = 0);
//       32-bit count, then each element through SerializeTraits of the element
//       (a type-tree "Array" node with "size" and "data"); plain elements
//       (SerializeTraits<E>::AllowTransferOptimization()) may be moved as one block.
//   template<class C> void TransferSTLStyleMap(C& c, uint32_t metaFlags = 0);
//       32-bit pair count, then "first"/"second" of each pair.
//   template<class P> void TransferPPtr(P& ref);
//       an object reference: P offers GetInstanceID()/SetInstanceID(id) and
//       P::GetTypeString() ("PPtr<Class>"); written as m_FileID, m_PathID.
//   void Align(); void TransferTypelessData(unsigned size, void* data);
//   void AddMetaFlag(uint32_t); void SetVersion(int);
//   uint32_t GetFlags() const; bool IsReading() const; bool IsWriting() const;
//   bool IsRemapPPtrTransfer() const; bool IsTypeTreeBuilder() const;
#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/Types.h"

class Object;
class BinaryObjectWriter;
class BinaryObjectReader;
class ReferenceRemapper;
class TypeTreeBuilder;

// Transfer flags: one word for a whole run of a back end.
enum TransferInstructionFlags : uint32_t
{
    kNoTransferInstructionFlags = 0,
    kReadWriteFromSerializedFile = 0x1, // PPtrs as (m_FileID, m_PathID) file references
    kBuildTypeTreeSkipIndex = 0x20,     // builder: metaflag 0x1000 nodes get index -1
    kSerializedFileReadFlag = 0x100,    // set by the serialized-file reader; nothing tests it
    kSwapEndianess = 0x200,             // data in the other byte order
    kIsCloningObject = 0x4000,          // in-memory copy: hierarchy links are left out
    kThreadedSerialization = 0x800000,  // read on the loading thread
    kBuiltinResourcesFile = 0x1000000,  // built-in resources: no version check, all hide flags
    kUnloadCollectorFlags = 0x2002000,  // both bits the unused-asset collector's walk sets; nothing tests them
};

// Field metaflags, passed with each field and kept in its type-tree node.
enum TransferMetaFlags : uint32_t
{
    kNoTransferFlags = 0,
    kHideInEditorMask = 0x1,
    kNotEditableMask = 0x10,
    kStrongPPtrMask = 0x40,      // ID collection follows this reference
    kAnimatableBoolMask = 0x100, // a UInt8 that animation treats as a bool
    kDebugPropertyMask = 0x800,
    kIgnoreWithInspectorUndoMask = 0x1000, // see kBuildTypeTreeSkipIndex
    kAlignBytesFlag = 0x4000,              // builder only: align after this node
    kAnyChildUsesAlignBytesFlag = 0x8000,  // builder only: a child aligns
    kHierarchyLinkMask = 0x10000,          // component owner and transform links
    kTransferMathStructureMask = 0x200000, // added by math structures (Vector3f, ...)
    kBitMaskFieldMask = 0x400000,          // a set of flag bits (a layer mask, frozen axes)
    kNotAnimatableMask = 0x800000,         // animation never binds it (lightmap index, root motion)
};

// Component "m_GameObject" and Transform "m_Children".
inline constexpr uint32_t kOwnerReferenceMetaFlags =
    kHierarchyLinkMask | kStrongPPtrMask | kHideInEditorMask; // 0x10041
// Transform "m_Father": not followed by ID collection.
inline constexpr uint32_t kParentReferenceMetaFlags = kHierarchyLinkMask | kHideInEditorMask; // 0x10001

#define TRANSFER(x) transfer.Transfer(x, #x)
#define TRANSFER_WITH_FLAGS(x, metaFlags) transfer.Transfer(x, #x, metaFlags)
#define TRANSFER_WITH_NAME(x, name) transfer.Transfer(x, name)

// ---------------------------------------------------------------------------
// SerializeTraits<T>: how one field kind is described.
//   GetTypeString()           type-tree type name
//   IsBasicType()             a scalar moved with TransferBasicData
//   AllowTransferOptimization() arrays of it may be copied as one block
//   Transfer(data, transfer)  runs the field's description

// Structures transferred as fields: static GetTypeString() + member Transfer.
// A structure may declare `static constexpr bool kAllowTransferOptimization = true`
// when its binary form equals its memory layout (plain floats, no padding).
template<class T>
struct SerializeTraits
{
    static const char* GetTypeString() { return T::GetTypeString(); }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool AllowTransferOptimization()
    {
        if constexpr (requires { T::kAllowTransferOptimization; })
            return T::kAllowTransferOptimization;
        else
            return false;
    }
    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

template<class T, const char* (*Name)()>
struct BasicSerializeTraits
{
    static const char* GetTypeString() { return Name(); }
    static constexpr bool IsBasicType() { return true; }
    static constexpr bool AllowTransferOptimization() { return true; }
    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data);
    }
};

#define KAVRA_BASIC_SERIALIZE_TRAITS(Type, Tag, Name)                                          \
    namespace transfer_detail                                                                  \
    {                                                                                          \
    inline const char* TypeName_##Tag()                                                        \
    {                                                                                          \
        return Name;                                                                           \
    }                                                                                          \
    }                                                                                          \
    template<>                                                                                 \
    struct SerializeTraits<Type> : BasicSerializeTraits<Type, transfer_detail::TypeName_##Tag> \
    {                                                                                          \
    };

KAVRA_BASIC_SERIALIZE_TRAITS(int, int, "int")
KAVRA_BASIC_SERIALIZE_TRAITS(unsigned int, uint, "unsigned int")
KAVRA_BASIC_SERIALIZE_TRAITS(float, float, "float")
KAVRA_BASIC_SERIALIZE_TRAITS(double, double, "double")
// long and long long are both 64-bit here.
KAVRA_BASIC_SERIALIZE_TRAITS(long, long, "SInt64")
KAVRA_BASIC_SERIALIZE_TRAITS(unsigned long, ulong, "UInt64")
KAVRA_BASIC_SERIALIZE_TRAITS(long long, llong, "SInt64")
KAVRA_BASIC_SERIALIZE_TRAITS(unsigned long long, ullong, "UInt64")
KAVRA_BASIC_SERIALIZE_TRAITS(short, short, "SInt16")
KAVRA_BASIC_SERIALIZE_TRAITS(unsigned short, ushort, "UInt16")
KAVRA_BASIC_SERIALIZE_TRAITS(bool, bool, "bool")
KAVRA_BASIC_SERIALIZE_TRAITS(char, char, "char")
KAVRA_BASIC_SERIALIZE_TRAITS(unsigned char, uchar, "UInt8")
KAVRA_BASIC_SERIALIZE_TRAITS(signed char, schar, "SInt8")

// Enumerations are stored as a 4-byte "int".
template<class T>
requires std::is_enum_v<T>
struct SerializeTraits<T>
{
    static const char* GetTypeString() { return "int"; }
    static constexpr bool IsBasicType() { return true; }
    static constexpr bool AllowTransferOptimization() { return sizeof(T) == 4; }
    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        int value = static_cast<int>(data);
        transfer.TransferBasicData(value);
        if (transfer.IsReading())
            data = static_cast<T>(value);
    }
};

// Strings: 32-bit length, the bytes, then Align.
template<class Traits, class Alloc>
struct SerializeTraits<std::basic_string<char, Traits, Alloc>>
{
    typedef std::basic_string<char, Traits, Alloc> value_type;
    static const char* GetTypeString() { return "string"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
        transfer.Align();
    }
};

template<>
struct SerializeTraits<EngineString> : SerializeTraits<EngineStringBase>
{
};

template<class T>
concept TransferStringType = requires
{
    typename T::traits_type;
}
&&std::same_as<typename T::value_type, char>;

template<class T>
concept TransferMapType = requires(T& c)
{
    typename T::key_type;
    typename T::mapped_type;
    c.size();
    c.clear();
};

// Sequences: DynamicArray, std::vector and anything shaped like them.
template<class T>
concept TransferSequenceType = !TransferStringType<T> && !TransferMapType<T> && requires(T & c)
{
    typename T::value_type;
    c.size();
    c.resize(std::size_t(0));
    c.begin();
    c.end();
};

template<class T>
requires TransferSequenceType<T>
struct SerializeTraits<T>
{
    typedef typename T::value_type element_type;
    static const char* GetTypeString() { return "vector"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
        // Byte arrays are padded to 4 like strings.
        if constexpr (sizeof(element_type) == 1 && SerializeTraits<element_type>::IsBasicType())
            transfer.Align();
    }
};

template<class T>
requires TransferMapType<T>
struct SerializeTraits<T>
{
    static const char* GetTypeString() { return "map"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data);
    }
};

template<class First, class Second>
struct SerializeTraits<std::pair<First, Second>>
{
    static const char* GetTypeString() { return "pair"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    static void Transfer(std::pair<First, Second>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

// Object references (PPtr<T>, LazyPPtr<T>, see ObjectRef.h) mark themselves
// with kIsTransferPPtr and expose GetInstanceID/SetInstanceID.
template<class T>
concept TransferPPtrType = requires(T& p, const T& cp)
{
    requires T::kIsTransferPPtr;
    {
        cp.GetInstanceID()
        } -> std::convertible_to<int>;
    p.SetInstanceID(0);
};

template<class T>
requires TransferPPtrType<T>
struct SerializeTraits<T>
{
    static const char* GetTypeString() { return T::GetTypeString(); }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferPPtr(data);
    }
};

// A fixed-size C array is a sequence of its elements without a count ("vector"
// would add one), so it is not supported: use named fields or a vector.

// ---------------------------------------------------------------------------
// The contract a back end satisfies; persistence checks its four with this.
struct TransferConceptProbe
{
    int a = 0;
    static const char* GetTypeString() { return "TransferConceptProbe"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(a);
    }
};

template<class T>
concept TransferBackEnd = requires(T& t, const T& ct, int& i, EngineString& s, DynamicArray<int>& v,
                                   std::map<int, int>& m, TransferConceptProbe& probe, void* p)
{
    t.Transfer(i, "i");
    t.Transfer(i, "i", 0u);
    t.Transfer(s, "s");
    t.Transfer(v, "v");
    t.Transfer(m, "m");
    t.Transfer(probe, "probe");
    t.TransferBasicData(i);
    t.TransferSTLStyleArray(v, 0u);
    t.TransferSTLStyleMap(m, 0u);
    t.Align();
    t.TransferTypelessData(0u, p);
    t.AddMetaFlag(0u);
    t.SetVersion(1);
    {
        ct.GetFlags()
        } -> std::convertible_to<uint32_t>;
    {
        ct.IsReading()
        } -> std::convertible_to<bool>;
    {
        ct.IsWriting()
        } -> std::convertible_to<bool>;
    {
        ct.IsRemapPPtrTransfer()
        } -> std::convertible_to<bool>;
    {
        ct.IsTypeTreeBuilder()
        } -> std::convertible_to<bool>;
};

// ---------------------------------------------------------------------------
// Object classes.
//
// In the class body:      DECLARE_OBJECT_SERIALIZE(Class)
// In one .cpp that includes the four back ends (Runtime/persistence):
//                         IMPLEMENT_OBJECT_SERIALIZE(Class)
//
// The four entry points of Object (BinaryWriteTransfer, BinaryReadTransfer,
// ReferenceRemapTransfer, TypeTreeTransfer) are virtual in Object and look the
// class's functions up by class ID (nearest registered base when a class has
// none of its own), so that object classes compile and link without the back
// ends. IMPLEMENT_OBJECT_SERIALIZE registers them at static initialisation.
// The type-tree entry wraps the fields in a root node "Base" whose type is the
// class name; the other three call Transfer directly.
struct ObjectTransferFunctions
{
    void (*write)(Object& object, BinaryObjectWriter& transfer) = nullptr;
    void (*read)(Object& object, BinaryObjectReader& transfer) = nullptr;
    void (*remap)(Object& object, ReferenceRemapper& transfer) = nullptr;
    void (*typeTree)(Object& object, TypeTreeBuilder& transfer) = nullptr;
};

// Defined in Object.cpp.
void RegisterObjectTransferFunctions(int classID, const ObjectTransferFunctions& functions);
namespace transfer_detail
{
// Class IDs run from 0 to kLargestClassID (Object.h).
constexpr int kTransferClassCount = 4096;
// Per class ID, the functions of the class or its nearest registered base,
// worked out whenever transfer functions or a class are registered, so the
// lookup on every read, write and remap is one load.
extern const ObjectTransferFunctions* g_NearestTransfers[kTransferClassCount];
} // namespace transfer_detail
// The functions of the class or its nearest registered base; null when none.
inline const ObjectTransferFunctions* FindObjectTransferFunctions(int classID)
{
    return static_cast<unsigned>(classID) < static_cast<unsigned>(transfer_detail::kTransferClassCount)
               ? transfer_detail::g_NearestTransfers[classID]
               : nullptr;
}

// The type-tree root of an object: node "Base" typed with the object's own
// class name, which may be a subclass without a transfer of its own.
namespace transfer_detail
{
inline thread_local const char* t_ObjectRootTypeName = "";
}
template<class C>
struct ObjectTransferRoot
{
    C& object;
};
template<class C>
struct SerializeTraits<ObjectTransferRoot<C>>
{
    static const char* GetTypeString() { return transfer_detail::t_ObjectRootTypeName; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    static void Transfer(ObjectTransferRoot<C>& data, TransferFunction& transfer)
    {
        data.object.Transfer(transfer);
    }
};
const char* ObjectClassNameForTransfer(const Object& object);

#define DECLARE_OBJECT_SERIALIZE(Class) \
public:                                 \
    static const char* GetTypeString()  \
    {                                   \
        return GetClassStringStatic();  \
    }                                   \
    template<class TransferFunction>    \
    void Transfer(TransferFunction& transfer);

#define IMPLEMENT_OBJECT_SERIALIZE(Class)                                                        \
    template void Class::Transfer<BinaryObjectWriter>(BinaryObjectWriter&);                      \
    template void Class::Transfer<BinaryObjectReader>(BinaryObjectReader&);                      \
    template void Class::Transfer<ReferenceRemapper>(ReferenceRemapper&);                        \
    template void Class::Transfer<TypeTreeBuilder>(TypeTreeBuilder&);                            \
    namespace                                                                                    \
    {                                                                                            \
    [[maybe_unused]] const bool KAVRA_TRANSFER_CONCAT(s_TransferRegistered_, __COUNTER__) = [] { \
        ObjectTransferFunctions f;                                                               \
        f.write = [](Object& o, BinaryObjectWriter& t) { static_cast<Class&>(o).Transfer(t); };  \
        f.read = [](Object& o, BinaryObjectReader& t) { static_cast<Class&>(o).Transfer(t); };   \
        f.remap = [](Object& o, ReferenceRemapper& t) { static_cast<Class&>(o).Transfer(t); };   \
        f.typeTree = [](Object& o, TypeTreeBuilder& t) {                                         \
            const char* previous = transfer_detail::t_ObjectRootTypeName;                        \
            transfer_detail::t_ObjectRootTypeName = ObjectClassNameForTransfer(o);               \
            ObjectTransferRoot<Class> root{static_cast<Class&>(o)};                              \
            t.Transfer(root, "Base");                                                            \
            transfer_detail::t_ObjectRootTypeName = previous;                                    \
        };                                                                                       \
        RegisterObjectTransferFunctions(Class::GetClassIDStatic(), f);                           \
        return true;                                                                             \
    }();                                                                                         \
    }

#define KAVRA_TRANSFER_CONCAT_INNER(a, b) a##b
#define KAVRA_TRANSFER_CONCAT(a, b) KAVRA_TRANSFER_CONCAT_INNER(a, b)

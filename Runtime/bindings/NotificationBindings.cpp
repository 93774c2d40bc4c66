// KavraEngine.LocalNotification, RemoteNotification, NotificationServices
// and the unhandled-exception hook. A local notification wrapper holds a
// cell with the notification's data (empty where the device keeps none); a
// remote one holds the received record. User information crosses as a
// Hashtable of strings, numbers, booleans, dates, byte arrays, ArrayLists and
// nested Hashtables.
#include <cstring>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/foundation/Thread.h"
#include "Runtime/player/DeviceServices.h"

namespace
{
// Calendar identifiers by index; the last four exist from system 4.0 on.
const int kCalendarCount = 11;

// The native record behind a managed LocalNotification. The cell can exist while its notification
// is absent, which lets the accessors treat such a wrapper as harmlessly empty instead of raising.
struct LocalNotificationCell
{
    // Filled by InitWrapper only when the device has local notifications, and always by WrapLocal.
    std::optional<LocalNotificationData> notification;
};
// Owners for records that are not, or no longer, attached to a wrapper. Calling release() while
// attaching one hands the ownership to the managed object, and Destroy takes it back.
typedef LabelledPtr<LocalNotificationCell, kMemMono> OwnedLocalCell;
typedef LabelledPtr<RemoteNotificationData, kMemMono> OwnedRemoteRecord;

// ---- Hashtable <-> user information
// Deeper nesting than this is refused (a table that holds itself would
// otherwise recurse without end).
const int kMaxUserInfoDepth = 32;

// Marked noreturn so that callers can use it as the last branch of a choice without a return after
// it.
[[noreturn]] void RaiseInvalidType()
{
    RaiseKavraException("%s", "Invalid key/value type.");
}

// Classes and methods of the core library used for the conversion, looked up once and kept. The
// methods come from interfaces where possible, so any IDictionary or IList can be read, not just
// Hashtable and ArrayList.
struct CollectionClasses
{
    MonoClass* hashtable = nullptr;
    MonoClass* arrayList = nullptr;
    MonoClass* dictionary = nullptr; // IDictionary
    MonoClass* list = nullptr;       // IList
    MonoClass* dateTime = nullptr;
    // The interface methods from here to listAdd are called through CallVirtual, which finds the
    // implementation in the target's own class and raises when the method is missing.
    MonoMethod* dictionaryGetEnumerator = nullptr;
    MonoMethod* dictionaryAdd = nullptr;
    MonoMethod* enumeratorMoveNext = nullptr;
    MonoMethod* enumeratorKey = nullptr;
    MonoMethod* enumeratorValue = nullptr;
    MonoMethod* listCount = nullptr;
    MonoMethod* listItem = nullptr;
    MonoMethod* listAdd = nullptr;
    // The two date methods are invoked directly, since DateTime is a value type with no override
    // to resolve.
    MonoMethod* dateToFileTime = nullptr;
    MonoMethod* dateFromFileTime = nullptr;
};

const CollectionClasses& Collections()
{
    static CollectionClasses classes;
    // The hashtable field doubles as the "already filled" mark.
    if (classes.hashtable == nullptr)
    {
        MonoImage* corlib = GetCoreLibraryImage();
        // Filled in a local copy and stored only at the end. If a class is missing and the raise
        // below leaves early, the cache still counts as empty and the next call looks everything
        // up again.
        CollectionClasses c;
        c.hashtable = FindClassInImage(corlib, "System.Collections", "Hashtable");
        c.arrayList = FindClassInImage(corlib, "System.Collections", "ArrayList");
        c.dictionary = FindClassInImage(corlib, "System.Collections", "IDictionary");
        c.list = FindClassInImage(corlib, "System.Collections", "IList");
        c.dateTime = FindClassInImage(corlib, "System", "DateTime");
        MonoClass* enumerator = FindClassInImage(corlib, "System.Collections", "IEnumerator");
        MonoClass* dictionaryEnumerator = FindClassInImage(corlib, "System.Collections", "IDictionaryEnumerator");
        MonoClass* collection = FindClassInImage(corlib, "System.Collections", "ICollection");
        if (!c.hashtable || !c.arrayList || !c.dictionary || !c.list || !c.dateTime || !enumerator ||
            !dictionaryEnumerator || !collection)
            RaiseKavraException("%s", "The class library has no collection classes.");
        c.dictionaryGetEnumerator = mono_class_get_method_from_name(c.dictionary, "GetEnumerator", 0);
        c.dictionaryAdd = mono_class_get_method_from_name(c.dictionary, "Add", 2);
        // MoveNext is declared by IEnumerator and get_Count by ICollection, so they are looked up
        // there and not on the derived IDictionaryEnumerator and IList.
        c.enumeratorMoveNext = mono_class_get_method_from_name(enumerator, "MoveNext", 0);
        c.enumeratorKey = mono_class_get_method_from_name(dictionaryEnumerator, "get_Key", 0);
        c.enumeratorValue = mono_class_get_method_from_name(dictionaryEnumerator, "get_Value", 0);
        c.listCount = mono_class_get_method_from_name(collection, "get_Count", 0);
        c.listItem = mono_class_get_method_from_name(c.list, "get_Item", 1);
        c.listAdd = mono_class_get_method_from_name(c.list, "Add", 1);
        c.dateToFileTime = mono_class_get_method_from_name(c.dateTime, "ToFileTimeUtc", 0);
        c.dateFromFileTime = mono_class_get_method_from_name(c.dateTime, "FromFileTimeUtc", 1);
        classes = c;
    }
    return classes;
}

// Calls an interface method on the object; its exception becomes the call's.
MonoObject* CallVirtual(MonoObject* target, MonoMethod* method, void** arguments)
{
    if (method == nullptr)
        RaiseKavraException("%s", "The class library lacks a collection method.");
    // The method given is usually an interface's, which has no body; this resolves it to the one
    // the target's class implements.
    MonoMethod* resolved = mono_object_get_virtual_method(target, method);
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(resolved ? resolved : method, target, arguments, &exception);
    if (exception != nullptr)
        RaiseManagedExceptionObject(reinterpret_cast<MonoException*>(exception));
    return result;
}

// Allocation alone leaves the object's fields zeroed. The default constructor has to run before
// Add can be called on a Hashtable or ArrayList.
MonoObject* NewCollection(MonoClass* klass)
{
    MonoObject* object = NewManagedObject(klass);
    RunDefaultConstructor(object);
    return object;
}

// Seconds since 1970 <-> System.DateTime (through Windows file time, 100 ns
// steps since 1601).
const double kFileTimeEpochSeconds = 11644473600.0;

// Inverse of SecondsToDate. For 1970-01-01 UTC the file time is 116444736000000000; divided by 1e7
// that is 11644473600, and subtracting the epoch offset gives 0.
double DateToSeconds(MonoObject* boxedDate)
{
    const CollectionClasses& c = Collections();
    MonoObject* exception = nullptr;
    // A value type's method takes a pointer to the bare value as its receiver, hence the unboxing.
    // ToFileTimeUtc throws for dates before 1601, and that exception is replaced by the general
    // invalid type error.
    MonoObject* result = mono_runtime_invoke(c.dateToFileTime, mono_object_unbox(boxedDate), nullptr, &exception);
    if (exception != nullptr || result == nullptr)
        RaiseInvalidType();
    const int64_t fileTime = *static_cast<int64_t*>(mono_object_unbox(result));
    return double(fileTime) / 1e7 - kFileTimeEpochSeconds;
}

// Turns seconds into file time steps and clamps them, so that FromFileTimeUtc gets a value it
// accepts. An input of 0 gives 116444736000000000 steps, which is the start of 1970.
MonoObject* SecondsToDate(double seconds)
{
    const CollectionClasses& c = Collections();
    double fileTime = (seconds + kFileTimeEpochSeconds) * 1e7;
    // Written as a negated comparison so that NaN, for which every comparison is false, also ends
    // up as 0 along with times before 1601.
    if (!(fileTime >= 0))
        fileTime = 0;
    // The cap is tested on the double before the cast, because casting a double beyond the int64
    // range is undefined. 2.5e18 steps are about 7,900 years after 1601, still below DateTime's
    // last year, 9999.
    int64_t ticks = fileTime > 2.5e18 ? int64_t(2.5e18) : int64_t(fileTime);
    void* arguments[] = {&ticks};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(c.dateFromFileTime, nullptr, arguments, &exception);
    if (exception != nullptr)
        RaiseManagedExceptionObject(reinterpret_cast<MonoException*>(exception));
    return result;
}

// Also true for subclasses and implemented interfaces, unlike the exact class comparisons in
// AppendValue.
bool IsInstanceOf(MonoObject* object, MonoClass* klass)
{
    return klass != nullptr && mono_object_isinst(object, klass) != nullptr;
}

// Declared ahead because it and AppendDictionary call each other for nested tables.
void AppendValue(MonoObject* value, EngineString key, UserInfo& out, int depth);

// Writes a table into the flat node list in depth-first order: the table's own node, then each
// entry followed by everything below it. {"a": 1, "b": [2]} becomes four nodes: the root with
// childCount 2, "a", "b" with childCount 1, and the 2. BuildValue relies on this order. The order
// of entries is whatever the table's enumerator gives.
void AppendDictionary(MonoObject* table, EngineString key, UserInfo& out, int depth)
{
    // The outermost table has depth 0 and the test is "greater than", so depths 0 to 32 pass,
    // which makes 33 containers inside one another; the next one raises.
    if (depth > kMaxUserInfoDepth)
        RaiseKavraException("%s", "The user information nests too deeply.");
    const CollectionClasses& c = Collections();
    // Remembered as an index, not as a pointer or reference, because adding the entries below can
    // reallocate the list.
    const size_t self = out.size();
    UserInfoNode node;
    node.kind = UserInfoNode::kDictionary;
    node.key = std::move(key);
    // Pushed before the entries so that the parent comes first. Its count is not known yet and is
    // filled in after the loop.
    out.push_back(std::move(node));
    MonoObject* enumerator = CallVirtual(table, c.dictionaryGetEnumerator, nullptr);
    int count = 0;
    while (enumerator && IsBoxedTrue(CallVirtual(enumerator, c.enumeratorMoveNext, nullptr)))
    {
        MonoObject* entryKey = CallVirtual(enumerator, c.enumeratorKey, nullptr);
        // Only string keys are accepted. A table with an integer key raises, even if its values
        // are all of supported types.
        if (entryKey == nullptr || GetClassOfManagedObject(entryKey) != mono_get_string_class())
            RaiseInvalidType();
        // One call may add many nodes when the value is itself a container, so the number of
        // entries is counted here and not derived from the size of the list.
        AppendValue(CallVirtual(enumerator, c.enumeratorValue, nullptr),
                    ScriptingStringToCpp(reinterpret_cast<MonoString*>(entryKey)), out, depth + 1);
        ++count;
    }
    // Counts direct entries only, not the nodes nested below them.
    out[self].childCount = count;
}

// Appends one value, with its subtree if it is a container. Simple types are matched by exact
// class, so a boxed enum, char or decimal matches none of them and ends in the invalid type error.
// Containers are matched by interface and return early, since they push their own node; every
// other kind shares the push at the end.
void AppendValue(MonoObject* value, EngineString key, UserInfo& out, int depth)
{
    // A null entry has no node kind to represent it, so it is refused like an unsupported type.
    if (value == nullptr)
        RaiseInvalidType();
    const CollectionClasses& c = Collections();
    MonoClass* klass = GetClassOfManagedObject(value);
    UserInfoNode node;
    node.key = std::move(key);
    if (klass == mono_get_string_class())
    {
        node.kind = UserInfoNode::kString;
        node.text = ScriptingStringToCpp(reinterpret_cast<MonoString*>(value));
    }
    else if (klass == mono_get_boolean_class())
    {
        node.kind = UserInfoNode::kBoolean;
        node.integer = *static_cast<MonoBoolean*>(mono_object_unbox(value)) != 0;
    }
    else if (klass == mono_get_int32_class() || klass == mono_get_int64_class() || klass == mono_get_int16_class() ||
             klass == mono_get_sbyte_class() || klass == mono_get_byte_class() || klass == mono_get_uint16_class() ||
             klass == mono_get_uint32_class() || klass == mono_get_uint64_class())
    {
        // Integer types are all widened to 64 bits and their original width is not kept.
        // BuildValue picks the width again from the value.
        node.kind = UserInfoNode::kInteger;
        const void* data = mono_object_unbox(value);
        // Each branch reads through the exact type that was boxed: reading more bytes than the box
        // holds would pick up foreign data, and the signedness decides how the value is widened.
        if (klass == mono_get_int32_class())
            node.integer = *static_cast<const int32_t*>(data);
        else if (klass == mono_get_int64_class() || klass == mono_get_uint64_class())
            std::memcpy(&node.integer, data, sizeof(int64_t));
        else if (klass == mono_get_int16_class())
            node.integer = *static_cast<const int16_t*>(data);
        else if (klass == mono_get_sbyte_class())
            node.integer = *static_cast<const int8_t*>(data);
        else if (klass == mono_get_byte_class())
            node.integer = *static_cast<const uint8_t*>(data);
        else if (klass == mono_get_uint16_class())
            node.integer = *static_cast<const uint16_t*>(data);
        else
            node.integer = *static_cast<const uint32_t*>(data);
    }
    else if (klass == mono_get_single_class())
    {
        // Float and double share one kind, so a float comes back to scripts as a double.
        node.kind = UserInfoNode::kReal;
        node.real = *static_cast<const float*>(mono_object_unbox(value));
    }
    else if (klass == mono_get_double_class())
    {
        node.kind = UserInfoNode::kReal;
        node.real = *static_cast<const double*>(mono_object_unbox(value));
    }
    else if (klass == c.dateTime)
    {
        node.kind = UserInfoNode::kDate;
        node.real = DateToSeconds(value);
    }
    else if (klass == mono_array_class_get(mono_get_byte_class(), 1))
    {
        node.kind = UserInfoNode::kData;
        MonoArray* bytes = reinterpret_cast<MonoArray*>(value);
        const int length = ManagedArrayLength(bytes);
        // The new bytes are left unset because the copy below fills the whole length.
        node.data.resize_uninitialized(size_t(length));
        // An empty array has no element 0 to take the address of, so the copy is skipped and the
        // node keeps empty data.
        if (length > 0)
            std::memcpy(node.data.data(), ManagedArrayElementAddress(bytes, 0, 1), size_t(length));
    }
    else if (IsInstanceOf(value, c.dictionary))
    {
        // The depth is passed on unchanged, as it was already raised by one when the parent
        // container appended this value. The key moves back out of the unused local node.
        AppendDictionary(value, std::move(node.key), out, depth);
        return;
    }
    else if (IsInstanceOf(value, c.list))
    {
        // Same limit as for tables, which also stops a list that contains itself.
        if (depth > kMaxUserInfoDepth)
            RaiseKavraException("%s", "The user information nests too deeply.");
        node.kind = UserInfoNode::kArray;
        MonoObject* boxedCount = CallVirtual(value, c.listCount, nullptr);
        const int count = boxedCount ? *static_cast<int32_t*>(mono_object_unbox(boxedCount)) : 0;
        // Unlike a table, a list knows its count up front, so the node is complete when it is
        // pushed.
        node.childCount = count;
        out.push_back(std::move(node));
        for (int i = 0; i < count; ++i)
        {
            // The indexer takes its argument by address, so the index is handed over in a separate
            // variable and the loop counter stays out of the callee's reach.
            int index = i;
            void* arguments[] = {&index};
            // List elements have no key, so their nodes carry an empty one.
            AppendValue(CallVirtual(value, c.listItem, arguments), EngineString(), out, depth + 1);
        }
        return;
    }
    else
        RaiseInvalidType();
    out.push_back(std::move(node));
}

// The tree from `position` on; `position` ends after it. Malformed trees
// (counts past the end) end early instead of reading past the nodes.
MonoObject* BuildValue(const UserInfo& info, size_t& position)
{
    const CollectionClasses& c = Collections();
    // Moves past this node at once. Whatever the kind, the position then stands at the first child
    // or, for a simple value, at the next sibling.
    const UserInfoNode& node = info[position++];
    switch (node.kind)
    {
    case UserInfoNode::kString: return reinterpret_cast<MonoObject*>(NewManagedString(node.text.view()));
    case UserInfoNode::kBoolean:
    {
        MonoBoolean flag = node.integer != 0;
        return mono_value_box(GetCurrentDomain(), mono_get_boolean_class(), &flag);
    }
    case UserInfoNode::kInteger:
    {
        // Integers return in the smallest of two types: a byte 5 comes back as Int32, while a
        // UInt32 of 3000000000 exceeds INT32_MAX and comes back as Int64. Scripts that unbox must
        // expect these types and not the ones they stored.
        if (node.integer >= INT32_MIN && node.integer <= INT32_MAX)
        {
            int32_t small = int32_t(node.integer);
            return mono_value_box(GetCurrentDomain(), mono_get_int32_class(), &small);
        }
        int64_t large = node.integer;
        return mono_value_box(GetCurrentDomain(), mono_get_int64_class(), &large);
    }
    case UserInfoNode::kReal:
    {
        double real = node.real;
        return mono_value_box(GetCurrentDomain(), mono_get_double_class(), &real);
    }
    case UserInfoNode::kDate: return SecondsToDate(node.real);
    case UserInfoNode::kData:
    {
        MonoArray* bytes = NewManagedArray(mono_get_byte_class(), 1, int(node.data.size()));
        if (!node.data.empty())
            std::memcpy(ManagedArrayElementAddress(bytes, 0, 1), node.data.data(), node.data.size());
        return reinterpret_cast<MonoObject*>(bytes);
    }
    case UserInfoNode::kArray:
    {
        MonoObject* list = NewCollection(c.arrayList);
        // The second condition is what ends a tree early when the count promises more children
        // than there are nodes.
        for (int i = 0; i < node.childCount && position < info.size(); ++i)
        {
            // The recursive call advances the position over the whole subtree, so the next round
            // starts at the next sibling.
            void* arguments[] = {BuildValue(info, position)};
            CallVirtual(list, c.listAdd, arguments);
        }
        return list;
    }
    case UserInfoNode::kDictionary:
    // A node of an unknown kind is built as a table from its childCount.
    default:
    {
        MonoObject* table = NewCollection(c.hashtable);
        for (int i = 0; i < node.childCount && position < info.size(); ++i)
        {
            // The key is stored in the child's node, so it has to be read before BuildValue moves
            // the position past that node.
            MonoString* key = NewManagedString(info[position].key.view());
            MonoObject* value = BuildValue(info, position);
            void* arguments[] = {key, value};
            // Hashtable.Add throws on a key that is already there, and CallVirtual passes that on,
            // so a tree with a repeated key raises instead of keeping one of the values.
            CallVirtual(table, c.dictionaryAdd, arguments);
        }
        return table;
    }
    }
}

// Does not return null for missing content: an empty node list has no root to build from and gives
// an empty Hashtable.
MonoObject* UserInfoToManaged(const UserInfo& info)
{
    if (info.empty())
        return NewCollection(Collections().hashtable);
    size_t position = 0;
    return BuildValue(info, position);
}

// ---- LocalNotification
LocalNotificationData* NotificationOf(MonoObject* self)
{
    // Null for a null receiver, a wrapper without a cell and a cell without a notification alike,
    // so the accessors need a single test: getters then give a neutral value and setters do
    // nothing. The pointer leads into the cell and is good only until Destroy or another
    // InitWrapper replaces it.
    LocalNotificationCell* cell = self ? static_cast<LocalNotificationCell*>(GetManagedRecordPointer(self)) : nullptr;
    return cell && cell->notification ? &*cell->notification : nullptr;
}

// Keeps "not set" apart from "set to empty": the first gives null, the second an empty string.
// StringOrNull is the reverse direction.
MonoString* OptionalString(const std::optional<EngineString>& text)
{
    return text ? NewManagedString(text->view()) : nullptr;
}

std::optional<EngineString> StringOrNull(MonoString* text)
{
    if (text == nullptr)
        return std::nullopt;
    return ScriptingStringToCpp(text);
}

// Gives the wrapper a fresh cell. It may run again on the same object, in which case the earlier
// cell is released and its settings are lost.
void LocalNotification_InitWrapper(MonoObject* self)
{
    if (self == nullptr)
        RaiseNullReference();
    OwnedLocalCell cell = MakeLabelled<LocalNotificationCell, kMemMono>();
    DeviceNotifications& device = GetDeviceNotifications();
    // Without device support the cell is still attached, but stays empty.
    if (device.HasLocalNotifications())
    {
        cell->notification.emplace();
        // Each new notification gets its own ID from the device.
        cell->notification->id = device.NewNotificationID();
    }
    // Takes over the old cell before the pointer is overwritten, as nothing else would refer to it
    // afterwards. It is freed at the end of the function, when the wrapper already points at the
    // new one.
    OwnedLocalCell previous(static_cast<LocalNotificationCell*>(GetManagedRecordPointer(self)));
    SetManagedRecordPointer(self, cell.release());
}

// Returns quietly for null and for a wrapper already destroyed, so calling it twice frees the cell
// once.
void LocalNotification_Destroy(MonoObject* self)
{
    if (self == nullptr)
        return;
    if (auto* cell = static_cast<LocalNotificationCell*>(GetManagedRecordPointer(self)))
    {
        // The wrapper forgets the cell before the owner frees it, so it never holds a pointer to
        // freed memory.
        SetManagedRecordPointer(self, nullptr);
        OwnedLocalCell owned(cell);
    }
}

double LocalNotification_GetFireDate(MonoObject* self)
{
    const LocalNotificationData* n = NotificationOf(self);
    // 0.0 stands for an empty wrapper and for a notification without a fire date.
    return n && n->fireDate ? *n->fireDate : 0.0;
}

void LocalNotification_SetFireDate(MonoObject* self, double seconds)
{
    if (LocalNotificationData* n = NotificationOf(self))
        n->fireDate = seconds;
}

MonoString* LocalNotification_get_timeZone(MonoObject* self)
{
    const LocalNotificationData* n = NotificationOf(self);
    return n ? OptionalString(n->timeZone) : nullptr;
}

// Null: the fire date follows the device's time zone.
void LocalNotification_set_timeZone(MonoObject* self, MonoString* zone)
{
    if (LocalNotificationData* n = NotificationOf(self))
        n->timeZone = StringOrNull(zone);
}

int LocalNotification_get_repeatInterval(MonoObject* self)
{
    const LocalNotificationData* n = NotificationOf(self);
    return n ? n->repeatInterval : 0;
}

void LocalNotification_set_repeatInterval(MonoObject* self, int interval)
{
    if (LocalNotificationData* n = NotificationOf(self))
        n->repeatInterval = interval;
}

// Without a calendar of its own the notification uses the current one
// (Gregorian, index 0).
int LocalNotification_get_repeatCalendar(MonoObject* self)
{
    const LocalNotificationData* n = NotificationOf(self);
    return n && n->repeatCalendar >= 0 ? n->repeatCalendar : 0;
}

void LocalNotification_set_repeatCalendar(MonoObject* self, int index)
{
    LocalNotificationData* n = NotificationOf(self);
    // The range is tested first, so the device is asked only about indices 0 to 10. An index that
    // is out of range or not available on this system is ignored without an error, and the earlier
    // calendar stays.
    if (n == nullptr || index < 0 || index >= kCalendarCount || !GetDeviceNotifications().IsCalendarAvailable(index))
        return;
    n->repeatCalendar = index;
}

// The field is a template argument so that each text property gets a function of its own, as
// InternalCall needs a distinct function address for every entry. One body then serves alertBody,
// alertAction, alertLaunchImage and soundName.
template<std::optional<EngineString> LocalNotificationData::*Field>
MonoString* LocalNotification_GetText(MonoObject* self)
{
    const LocalNotificationData* n = NotificationOf(self);
    return n ? OptionalString(n->*Field) : nullptr;
}

// Null clears the field, while an empty string is stored as a set but empty text.
template<std::optional<EngineString> LocalNotificationData::*Field>
void LocalNotification_SetText(MonoObject* self, MonoString* text)
{
    if (LocalNotificationData* n = NotificationOf(self))
        n->*Field = StringOrNull(text);
}

MonoBoolean LocalNotification_get_hasAction(MonoObject* self)
{
    const LocalNotificationData* n = NotificationOf(self);
    return n && n->hasAction;
}

void LocalNotification_set_hasAction(MonoObject* self, MonoBoolean hasAction)
{
    if (LocalNotificationData* n = NotificationOf(self))
        n->hasAction = hasAction != 0;
}

int LocalNotification_get_applicationIconBadgeNumber(MonoObject* self)
{
    const LocalNotificationData* n = NotificationOf(self);
    return n ? n->badgeNumber : 0;
}

void LocalNotification_set_applicationIconBadgeNumber(MonoObject* self, int badge)
{
    if (LocalNotificationData* n = NotificationOf(self))
        n->badgeNumber = badge;
}

MonoString* LocalNotification_get_defaultSoundName()
{
    return NewManagedString(GetDeviceNotifications().GetDefaultSoundName().view());
}

MonoObject* LocalNotification_get_userInfo(MonoObject* self)
{
    const LocalNotificationData* n = NotificationOf(self);
    // Null tells scripts that no user information was set. A table that was set but has no entries
    // still has its root node and comes back as an empty Hashtable.
    if (n == nullptr || !n->userInfo)
        return nullptr;
    return UserInfoToManaged(*n->userInfo);
}

// Converted whole before it replaces the old one: a table with a value of
// another type raises and changes nothing.
void LocalNotification_set_userInfo(MonoObject* self, MonoObject* table)
{
    LocalNotificationData* n = NotificationOf(self);
    if (n == nullptr)
        return;
    if (table == nullptr)
    {
        n->userInfo.reset();
        return;
    }
    // AppendDictionary calls IDictionary methods on the object, so anything else has to be refused
    // here. Any dictionary type is accepted, but it reads back as a Hashtable.
    if (!IsInstanceOf(table, Collections().dictionary))
        RaiseInvalidType();
    UserInfo info;
    // The root has no key and starts at depth 0.
    AppendDictionary(table, EngineString(), info, 0);
    n->userInfo = std::move(info);
}

// ---- RemoteNotification
RemoteNotificationData* RemoteOf(MonoObject* self)
{
    // The record is attached directly, without a cell around it, so null here means that the
    // wrapper has no data, for instance after Destroy.
    return self ? static_cast<RemoteNotificationData*>(GetManagedRecordPointer(self)) : nullptr;
}

// Remote texts are plain strings with no separate "not set" state, so empty is reported as null.
// For local notifications an empty string stays an empty string.
MonoString* NonEmptyOrNull(const EngineString& text)
{
    return text.empty() ? nullptr : NewManagedString(text.view());
}

MonoString* RemoteNotification_get_alertBody(MonoObject* self)
{
    const RemoteNotificationData* r = RemoteOf(self);
    return r ? NonEmptyOrNull(r->alertBody) : nullptr;
}

MonoString* RemoteNotification_get_soundName(MonoObject* self)
{
    const RemoteNotificationData* r = RemoteOf(self);
    return r ? NonEmptyOrNull(r->soundName) : nullptr;
}

MonoBoolean RemoteNotification_get_hasAction(MonoObject* self)
{
    const RemoteNotificationData* r = RemoteOf(self);
    return r && r->hasAction;
}

int RemoteNotification_get_applicationIconBadgeNumber(MonoObject* self)
{
    const RemoteNotificationData* r = RemoteOf(self);
    return r ? r->badgeNumber : 0;
}

MonoObject* RemoteNotification_get_userInfo(MonoObject* self)
{
    const RemoteNotificationData* r = RemoteOf(self);
    // Unlike the local getter, this gives an empty Hashtable when the notification carried no user
    // information; null means only that the wrapper has no record.
    return r ? UserInfoToManaged(r->userInfo) : nullptr;
}

void RemoteNotification_Destroy(MonoObject* self)
{
    if (RemoteNotificationData* r = RemoteOf(self))
    {
        // Cleared before the record is freed, as in LocalNotification_Destroy, so a second call
        // finds nothing to release.
        SetManagedRecordPointer(self, nullptr);
        OwnedRemoteRecord owned(r);
    }
}

// ---- NotificationServices
MonoClass* NotificationClass(MonoClass* CommonScriptingClasses::*which)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesOrNull();
    MonoClass* klass = common ? common->*which : nullptr;
    if (klass == nullptr)
        RaiseKavraException("%s", "The engine assembly has no notification classes.");
    return klass;
}

// A new wrapper (no constructor run) holding a copy of the notification.
MonoObject* WrapLocal(LocalNotificationData data)
{
    // The wrapper is created first, so a missing class raises before a cell has been allocated.
    MonoObject* wrapper = NewManagedObject(NotificationClass(&CommonScriptingClasses::localNotification));
    OwnedLocalCell cell = MakeLabelled<LocalNotificationCell, kMemMono>();
    // The data keeps its own ID, where InitWrapper would draw a new one from the device.
    cell->notification = std::move(data);
    SetManagedRecordPointer(wrapper, cell.release());
    return wrapper;
}

int NotificationServices_get_localNotificationCount()
{
    return GetDeviceNotifications().GetLocalCount();
}

MonoObject* NotificationServices_GetLocalNotification(int index)
{
    LocalNotificationData data;
    // The bounds are tested before GetLocal is called. A failure of GetLocal itself ends in the
    // same error, so scripts see one message for both.
    if (index < 0 || index >= GetDeviceNotifications().GetLocalCount() ||
        !GetDeviceNotifications().GetLocal(index, data))
        RaiseKavraException("%s", "Index out of bounds.");
    return WrapLocal(std::move(data));
}

int NotificationServices_get_remoteNotificationCount()
{
    return GetDeviceNotifications().GetRemoteCount();
}

MonoObject* NotificationServices_GetRemoteNotification(int index)
{
    // Made before the index is checked because GetRemote writes straight into it, which saves
    // copying the record into the wrapper later.
    OwnedRemoteRecord record = MakeLabelled<RemoteNotificationData, kMemMono>();
    if (index < 0 || index >= GetDeviceNotifications().GetRemoteCount() ||
        !GetDeviceNotifications().GetRemote(index, *record))
        RaiseKavraException("%s", "Index out of bounds.");
    MonoObject* wrapper = NewManagedObject(NotificationClass(&CommonScriptingClasses::remoteNotification));
    // Ownership passes to the wrapper here; RemoteNotification_Destroy frees the record.
    SetManagedRecordPointer(wrapper, record.release());
    return wrapper;
}

// A null argument raises, whereas a wrapper without a notification gives null and the caller does
// nothing. Schedule, PresentNow and Cancel therefore have no effect on a device without local
// notifications.
const LocalNotificationData* CheckedNotification(MonoObject* notification)
{
    CheckNotNullOrRaise(notification);
    return NotificationOf(notification);
}

void NotificationServices_ScheduleLocalNotification(MonoObject* notification)
{
    if (const LocalNotificationData* n = CheckedNotification(notification))
        GetDeviceNotifications().Schedule(*n);
}

void NotificationServices_PresentLocalNotificationNow(MonoObject* notification)
{
    if (const LocalNotificationData* n = CheckedNotification(notification))
        GetDeviceNotifications().PresentNow(*n);
}

void NotificationServices_CancelLocalNotification(MonoObject* notification)
{
    if (const LocalNotificationData* n = CheckedNotification(notification))
        GetDeviceNotifications().Cancel(*n);
}

void NotificationServices_CancelAllLocalNotifications()
{
    GetDeviceNotifications().CancelAll();
}

// Builds a new array with new wrappers on each call. Every wrapper owns its own data, so two calls
// give different objects for the same scheduled notification.
MonoArray* NotificationServices_get_scheduledLocalNotifications()
{
    DynamicArray<LocalNotificationData> scheduled;
    GetDeviceNotifications().GetScheduled(scheduled);
    // Looked up even when nothing is scheduled, since the empty array needs its element type as
    // well.
    MonoClass* klass = NotificationClass(&CommonScriptingClasses::localNotification);
    // The elements are references, so the element size is that of a pointer and not of the
    // notification.
    MonoArray* array = NewManagedArray(klass, int(sizeof(MonoObject*)), int(scheduled.size()));
    for (size_t i = 0; i < scheduled.size(); ++i)
        SetManagedArrayElementRef(array, int(i), WrapLocal(std::move(scheduled[i])));
    return array;
}

void NotificationServices_ClearLocalNotifications()
{
    GetDeviceNotifications().ClearLocal();
}

void NotificationServices_ClearRemoteNotifications()
{
    GetDeviceNotifications().ClearRemote();
}

void NotificationServices_RegisterForLocalNotificationTypes(int types)
{
    GetDeviceNotifications().RegisterLocal(types);
}

void NotificationServices_RegisterForRemoteNotificationTypes(int types)
{
    GetDeviceNotifications().RegisterRemote(types);
}

void NotificationServices_UnregisterForRemoteNotifications()
{
    GetDeviceNotifications().UnregisterRemote();
}

int NotificationServices_get_enabledRemoteNotificationTypes()
{
    return GetDeviceNotifications().GetEnabledRemoteTypes();
}

MonoArray* NotificationServices_get_deviceToken()
{
    const std::optional<DynamicArray<UInt8>> token = GetDeviceNotifications().GetDeviceToken();
    // No token gives null, while a token of length zero would give an empty array.
    if (!token)
        return nullptr;
    MonoArray* bytes = NewManagedArray(mono_get_byte_class(), 1, int(token->size()));
    if (!token->empty())
        std::memcpy(ManagedArrayElementAddress(bytes, 0, 1), token->data(), token->size());
    return bytes;
}

MonoString* NotificationServices_get_registrationError()
{
    // Null when the device reports no error.
    return OptionalString(GetDeviceNotifications().GetRegistrationError());
}

// Ties each function to the full name of its managed method, as plain text that the compiler
// cannot check. The four text properties appear as instances of the two templates, so another
// optional text field needs only two more entries here and no new function.
const InternalCallEntry kCalls[] = {
    InternalCall<&LocalNotification_GetFireDate>("KavraEngine.LocalNotification::GetFireDate"),
    InternalCall<&LocalNotification_SetFireDate>("KavraEngine.LocalNotification::SetFireDate"),
    InternalCall<&LocalNotification_get_timeZone>("KavraEngine.LocalNotification::get_timeZone"),
    InternalCall<&LocalNotification_set_timeZone>("KavraEngine.LocalNotification::set_timeZone"),
    InternalCall<&LocalNotification_get_repeatInterval>("KavraEngine.LocalNotification::get_repeatInterval"),
    InternalCall<&LocalNotification_set_repeatInterval>("KavraEngine.LocalNotification::set_repeatInterval"),
    InternalCall<&LocalNotification_get_repeatCalendar>("KavraEngine.LocalNotification::get_repeatCalendar"),
    InternalCall<&LocalNotification_set_repeatCalendar>("KavraEngine.LocalNotification::set_repeatCalendar"),
    InternalCall<&LocalNotification_GetText<&LocalNotificationData::alertBody>>(
        "KavraEngine.LocalNotification::get_alertBody"),
    InternalCall<&LocalNotification_SetText<&LocalNotificationData::alertBody>>(
        "KavraEngine.LocalNotification::set_alertBody"),
    InternalCall<&LocalNotification_GetText<&LocalNotificationData::alertAction>>(
        "KavraEngine.LocalNotification::get_alertAction"),
    InternalCall<&LocalNotification_SetText<&LocalNotificationData::alertAction>>(
        "KavraEngine.LocalNotification::set_alertAction"),
    InternalCall<&LocalNotification_get_hasAction>("KavraEngine.LocalNotification::get_hasAction"),
    InternalCall<&LocalNotification_set_hasAction>("KavraEngine.LocalNotification::set_hasAction"),
    InternalCall<&LocalNotification_GetText<&LocalNotificationData::alertLaunchImage>>(
        "KavraEngine.LocalNotification::get_alertLaunchImage"),
    InternalCall<&LocalNotification_SetText<&LocalNotificationData::alertLaunchImage>>(
        "KavraEngine.LocalNotification::set_alertLaunchImage"),
    InternalCall<&LocalNotification_get_applicationIconBadgeNumber>(
        "KavraEngine.LocalNotification::get_applicationIconBadgeNumber"),
    InternalCall<&LocalNotification_set_applicationIconBadgeNumber>(
        "KavraEngine.LocalNotification::set_applicationIconBadgeNumber"),
    InternalCall<&LocalNotification_GetText<&LocalNotificationData::soundName>>(
        "KavraEngine.LocalNotification::get_soundName"),
    InternalCall<&LocalNotification_SetText<&LocalNotificationData::soundName>>(
        "KavraEngine.LocalNotification::set_soundName"),
    InternalCall<&LocalNotification_get_defaultSoundName>("KavraEngine.LocalNotification::get_defaultSoundName"),
    InternalCall<&LocalNotification_get_userInfo>("KavraEngine.LocalNotification::get_userInfo"),
    InternalCall<&LocalNotification_set_userInfo>("KavraEngine.LocalNotification::set_userInfo"),
    InternalCall<&LocalNotification_Destroy>("KavraEngine.LocalNotification::Destroy"),
    InternalCall<&LocalNotification_InitWrapper>("KavraEngine.LocalNotification::InitWrapper"),

    InternalCall<&RemoteNotification_get_alertBody>("KavraEngine.RemoteNotification::get_alertBody"),
    InternalCall<&RemoteNotification_get_hasAction>("KavraEngine.RemoteNotification::get_hasAction"),
    InternalCall<&RemoteNotification_get_applicationIconBadgeNumber>(
        "KavraEngine.RemoteNotification::get_applicationIconBadgeNumber"),
    InternalCall<&RemoteNotification_get_soundName>("KavraEngine.RemoteNotification::get_soundName"),
    InternalCall<&RemoteNotification_get_userInfo>("KavraEngine.RemoteNotification::get_userInfo"),
    InternalCall<&RemoteNotification_Destroy>("KavraEngine.RemoteNotification::Destroy"),

    InternalCall<&NotificationServices_get_localNotificationCount>(
        "KavraEngine.NotificationServices::get_localNotificationCount"),
    InternalCall<&NotificationServices_GetLocalNotification>("KavraEngine.NotificationServices::GetLocalNotification"),
    InternalCall<&NotificationServices_ScheduleLocalNotification>(
        "KavraEngine.NotificationServices::ScheduleLocalNotification"),
    InternalCall<&NotificationServices_PresentLocalNotificationNow>(
        "KavraEngine.NotificationServices::PresentLocalNotificationNow"),
    InternalCall<&NotificationServices_CancelLocalNotification>(
        "KavraEngine.NotificationServices::CancelLocalNotification"),
    InternalCall<&NotificationServices_CancelAllLocalNotifications>(
        "KavraEngine.NotificationServices::CancelAllLocalNotifications"),
    InternalCall<&NotificationServices_get_scheduledLocalNotifications>(
        "KavraEngine.NotificationServices::get_scheduledLocalNotifications"),
    InternalCall<&NotificationServices_get_remoteNotificationCount>(
        "KavraEngine.NotificationServices::get_remoteNotificationCount"),
    InternalCall<&NotificationServices_GetRemoteNotification>(
        "KavraEngine.NotificationServices::GetRemoteNotification"),
    InternalCall<&NotificationServices_ClearLocalNotifications>(
        "KavraEngine.NotificationServices::ClearLocalNotifications"),
    InternalCall<&NotificationServices_ClearRemoteNotifications>(
        "KavraEngine.NotificationServices::ClearRemoteNotifications"),
    InternalCall<&NotificationServices_RegisterForLocalNotificationTypes>(
        "KavraEngine.NotificationServices::RegisterForLocalNotificationTypes"),
    InternalCall<&NotificationServices_RegisterForRemoteNotificationTypes>(
        "KavraEngine.NotificationServices::RegisterForRemoteNotificationTypes"),
    InternalCall<&NotificationServices_UnregisterForRemoteNotifications>(
        "KavraEngine.NotificationServices::UnregisterForRemoteNotifications"),
    InternalCall<&NotificationServices_get_enabledRemoteNotificationTypes>(
        "KavraEngine.NotificationServices::get_enabledRemoteNotificationTypes"),
    InternalCall<&NotificationServices_get_deviceToken>("KavraEngine.NotificationServices::get_deviceToken"),
    InternalCall<&NotificationServices_get_registrationError>(
        "KavraEngine.NotificationServices::get_registrationError"),
};
} // namespace

// Makes the table known under the name Notification; kCalls itself is not visible outside this
// file.
KAVRA_INTERNAL_CALL_TABLE(Notification, kCalls);

/*
 * Builds, shares and frees the per-class record that tells which engine messages a script class
 * handles. AcquireScriptCache looks for a record by class key in the ScriptingManager and builds
 * one through NewScriptCache on a miss. Building classifies the class, collects its instance
 * methods, checks the signature of each handler and stores the accepted ones in a table indexed by
 * message. AddReference and ReleaseReference count the users and keep the manager's registry
 * informed. The message source and the RPC hook are read while a record is built, so they must be
 * set before the first script class is resolved.
 */
#include "Runtime/Mono/MonoScriptCache.h"

#include <cstring>

#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/foundation/Hash.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Object.h"

namespace
{
// By default the object model's message table.
int MessageTableCount()
{
    return GetMessageIdentifierCount();
}

// On false the descriptor is left untouched, and NewScriptCache skips that message, leaving its
// slot empty.
bool MessageTableAt(int index, ScriptMessageDescriptor& out)
{
    const MessageIdentifier* message = GetMessageIdentifier(index);
    if (message == nullptr)
        return false;
    out.name = message->messageName;
    out.parameterClassName = message->scriptParameterClassName;
    out.parameterKind = message->parameterKind;
    out.options = message->options;
    return true;
}

ScriptMessageSource DefaultMessageSource()
{
    ScriptMessageSource source;
    source.count = MessageTableCount;
    source.at = MessageTableAt;
    return source;
}

// Both pointers are set at all times: NewScriptCache calls at without testing it, and
// SetScriptMessageSource refuses a source with only one of them.
ScriptMessageSource s_MessageSource = DefaultMessageSource();
RpcMethodHook s_RpcHook = nullptr;
ScriptTransferCacheDestroyer s_TransferCacheDestroyer = nullptr;
const UInt32 kClassKeySeed = 0xd00dd00d;
const char* const kScriptCacheFile = "Runtime/Mono/MonoScriptCache";

struct FixedMessage
{
    const char* name;
    int parameterCount; // -1: any form handled by the parameter check
};

// The position of a name is its slot in MonoScriptCache::methods, so the order must match the
// kScriptMethod constants. Start and Main are listed twice because the plain and the coroutine
// form have separate slots.
const char* const kFixedMessageNames[kScriptMethodFixedCount] = {"Update",
                                                                 "LateUpdate",
                                                                 "FixedUpdate",
                                                                 "Awake",
                                                                 "Start",
                                                                 "Main",
                                                                 "OnRenderObject",
                                                                 "OnEnable",
                                                                 "OnDisable",
                                                                 "OnDisableINTERNAL",
                                                                 "Start",
                                                                 "Main",
                                                                 "OnRenderImage",
                                                                 "OnDrawGizmos",
                                                                 "OnGUI",
                                                                 "OnValidate",
                                                                 "OnSerializeNetworkView",
                                                                 "OnNetworkInstantiate",
                                                                 "OnDestroy",
                                                                 "OnAudioFilterRead",
                                                                 "OnDidApplyAnimationProperties"};

void ReportScriptError(const EngineString& text, Object* requester)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    LogReport(text, 0, kScriptCacheFile, 0, kLogModeScriptError, requester ? requester->GetInstanceID() : 0,
              manager ? manager->GetInstanceID() : 0);
}

// Null when the parameter has no type; both signature checks then treat the parameter as not
// matching.
MonoClass* ParameterClass(MonoMethod* method, int index)
{
    MonoType* type = GetMethodParamType(method, index);
    return type ? mono_class_from_mono_type(type) : nullptr;
}

// The parameter check of the fixed messages that take parameters.
bool CheckFixedParameters(const char* className, MonoMethod* method, MonoClass* const* expected, int count,
                          const CommonScriptingClasses& common, Object* requester)
{
    const char* methodName = mono_method_get_name(method);
    if (GetMethodParamCount(method) != count)
    {
        EngineString head = FormatString("Script error (%s): %s.\n", className, methodName);
        ReportScriptError(FormatString("%sThe function must have exactly %i parameters.\n%s", head.c_str(), count,
                                       "The function will be ignored."),
                          requester);
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        MonoClass* declared = ParameterClass(method, i);
        // The handler may declare the expected class, one of its base classes or System.Object,
        // since the value passed fits each of these. A class derived from the expected one is
        // refused, because the value need not be of that class. An expected class that is null
        // leaves System.Object as the only match.
        bool passes = declared != nullptr && (declared == common.systemObject ||
                                              (expected[i] != nullptr && IsSubclassOf(expected[i], declared)));
        if (passes)
            continue;
        EngineString text = FormatString("Script error(%s): %s.\n", className, methodName);
        text += "The function parameters have to be of type: ";
        for (int j = 0; j < count; ++j)
        {
            if (j != 0)
                text += " and ";
            text += expected[j] ? mono_class_get_name(expected[j]) : "";
        }
        text += ".\n";
        text += "The function will be ignored.";
        ReportScriptError(text, requester);
        return false;
    }
    return true;
}

// Mono reports rank 0 for anything but an array. The test is needed because the element class of
// int[] is Int32 as well, so int[] would otherwise pass as an int parameter.
bool IsArrayClass(MonoClass* klass)
{
    return mono_class_get_rank(klass) != 0;
}

// The check of an engine message handler.
bool CheckMessageHandler(MonoMethod* method, const ScriptMessageDescriptor& message,
                         const CommonScriptingClasses& common, Object* requester)
{
    int count = GetMethodParamCount(method);
    auto report = [&](const EngineString& body) {
        EngineString text("Script error: ");
        text += message.name;
        text += "\n";
        text += body;
        text += "The message will be ignored.";
        ReportScriptError(text, requester);
    };

    if (count >= 2)
    {
        report("The message must have 0 or 1 parameters.\n");
        return false;
    }
    // A handler without parameters is accepted for every message, even one that carries a value.
    if (count == 0)
        return true;
    const bool hasParameter = message.parameterKind != kMessageNoParameter || message.parameterClassName != nullptr;
    if (!hasParameter)
    {
        report("The message may not have any parameters.\n");
        return false;
    }

    MonoClass* p = ParameterClass(method, 0);
    const int kind = message.parameterKind;
    bool accepted = false;
    if (p != nullptr)
    {
        if (message.parameterClassName && GetEngineClass(message.parameterClassName, true) == p)
            accepted = true;
        else if (p == common.systemObject)
            accepted = true;
        else if (kind == kMessageCollision2DParameter && p == common.collision2D)
            accepted = true;
        else if (kind == kMessageCollisionParameter && p == common.collision)
            accepted = true;
        else if (kind > 0 && kind < kMessageIntParameter)
        {
            // In this range the kind is an engine class ID. The test runs from the sent class to
            // the declared one, so a handler may declare a base class of what is sent. A managed
            // class with no engine class gives a negative ID and is refused.
            int engineClass = GetClassIDForScriptingClass(p);
            accepted = engineClass >= 0 && ClassDerivesFrom(kind, engineClass);
        }
        else if (kind == kMessageAnyScriptingObject)
            accepted = true;
        else if (kind == kMessageBoolParameter && p == common.boolean)
            accepted = true;
        // Int32 or an enumeration over it; arrays are refused.
        else if (kind == kMessageIntParameter && !IsArrayClass(p) && mono_class_get_element_class(p) == common.int32)
            accepted = true;
        else if (kind == kMessageFloatParameter && !IsArrayClass(p) &&
                 mono_class_get_element_class(p) == common.floatSingle)
            accepted = true;
    }
    if (accepted)
        return true;

    EngineString expected;
    if (kind == kMessageCollision2DParameter)
        expected = "Collision2D";
    else if (kind == kMessageCollisionParameter)
        expected = "Collision";
    else if (kind > 0 && kind < kMessageIntParameter)
        expected = ClassNameOf(kind);
    else if (message.parameterClassName)
        expected = message.parameterClassName;
    EngineString body("This message parameter has to be of type: ");
    body += expected;
    body += "\n";
    report(body);
    return false;
}

// The return type must be exactly the common iEnumerator class; a type that merely implements it
// does not count as a coroutine.
bool IsEnumeratorReturn(MonoMethod* method, const CommonScriptingClasses& common)
{
    MonoType* type = GetMethodReturnType(method);
    return type && common.iEnumerator && mono_class_from_mono_type(type) == common.iEnumerator;
}

// Always returns a new cache, neither registered nor counted here. The checks run from the most
// basic failure on, and each failure returns early with only the class, key and script type filled
// in. For such a cache the methods table stays empty, so its size must be respected before a slot
// is read. The requester serves only as the object named in error reports.
MonoScriptCache* NewScriptCache(MonoClass* klass, Object* requester)
{
    MonoScriptCache* cache = new MonoScriptCache();
    cache->klass = klass;
    cache->classKey = klass ? MakeClassKey(klass) : EngineString("ClassNotFound");
    cache->keyHash = MurmurHash2A(cache->classKey.data(), cache->classKey.size(), kClassKeySeed);

    // Stands in while the common classes are not available. All its pointers are null, so a class
    // that passes the abstract and generic tests ends as kScriptTypeNotDerived.
    static const CommonScriptingClasses kEmpty = {};
    const CommonScriptingClasses* commonPtr = GetCommonScriptingClassesOrNull();
    const CommonScriptingClasses& common = commonPtr ? *commonPtr : kEmpty;

    if (klass == nullptr)
    {
        cache->scriptType = kScriptTypeMissingClass;
        return cache;
    }
    if (IsAbstractClass(klass))
    {
        cache->scriptType = kScriptTypeAbstractClass;
        return cache;
    }
    if (IsGenericScriptClass(klass))
    {
        cache->scriptType = kScriptTypeGenericClass;
        return cache;
    }
    bool isBehaviour = common.monoBehaviour && IsSubclassOf(klass, common.monoBehaviour);
    bool isScriptable = common.scriptableObject && IsSubclassOf(klass, common.scriptableObject);
    if (!isBehaviour && !isScriptable)
    {
        cache->scriptType = kScriptTypeNotDerived;
        return cache;
    }
    cache->scriptType = isBehaviour ? kScriptTypeMonoBehaviour : kScriptTypeScriptableObject;

    std::vector<ScriptingMethod> all;
    CollectMethods(klass, all, kSearchInstanceOnly);
    for (const ScriptingMethod& m : all)
        cache->methodsByName.emplace(mono_method_get_name(m.method), m);

    int messageCount = s_MessageSource.count ? s_MessageSource.count() : 0;
    // Fixed messages come first and the messages of the source follow, each at
    // kScriptMethodFixedCount plus its index. With 21 fixed slots, message 3 would be in slot 24.
    // Unhandled messages keep the null method, so the positions never shift.
    cache->methods.resize_initialized(size_t(kScriptMethodFixedCount + messageCount), kNullScriptingMethod);

    const char* className = mono_class_get_name(klass);
    for (int k = 0; k < kScriptMethodFixedCount; ++k)
    {
        // The lookup is by name alone and yields one method, so overloads are not told apart: if
        // the one found has the wrong parameters, the message is ignored even when another
        // overload would fit.
        ScriptingMethod m = cache->FindMethodByName(kFixedMessageNames[k]);
        if (m.method == nullptr)
            continue;
        bool keep = false;
        switch (k)
        {
        case kScriptMethodRenderImageFilter:
        {
            MonoClass* expected[2] = {common.renderTexture, common.renderTexture};
            keep = CheckFixedParameters(className, m.method, expected, 2, common, requester);
            break;
        }
        case kScriptMethodSerializeNetView:
        {
            MonoClass* expected[2] = {common.bitStream, common.networkMessageInfo};
            // The second parameter is optional here. One parameter is checked against bitStream
            // alone; any other count is checked against two, so a handler with none or three is
            // reported as needing exactly 2.
            int n = GetMethodParamCount(m.method) == 1 ? 1 : 2;
            keep = CheckFixedParameters(className, m.method, expected, n, common, requester);
            break;
        }
        case kScriptMethodNetworkInstantiate:
        {
            MonoClass* expected[1] = {common.networkMessageInfo};
            keep = CheckFixedParameters(className, m.method, expected, 1, common, requester);
            break;
        }
        case kScriptMethodAudioFilterRead:
        {
            MonoClass* expected[2] = {common.floatSingleArray, common.int32};
            keep = CheckFixedParameters(className, m.method, expected, 2, common, requester);
            break;
        }
        default:
            if (GetMethodParamCount(m.method) != 0)
            {
                EngineString text("Script error (");
                text += className;
                text += "): ";
                text += kFixedMessageNames[k];
                text += "() can not take parameters.";
                ReportScriptError(text, requester);
            }
            else if (IsEnumeratorReturn(m.method, common))
            {
                // A Start or Main that returns an enumerator goes into its coroutine slot. The
                // plain slot of the same name stays empty without an error, since the method is
                // valid and merely belongs in the other slot. Any other fixed message returning an
                // enumerator is reported and dropped.
                if (k == kScriptMethodCoroutineStart || k == kScriptMethodCoroutineMain)
                    keep = true;
                else if (k != kScriptMethodStart && k != kScriptMethodMain)
                {
                    EngineString text("Script error (");
                    text += className;
                    text += "): ";
                    text += kFixedMessageNames[k];
                    text += "() can not be a coroutine.";
                    ReportScriptError(text, requester);
                }
            }
            else
            {
                keep = true;
            }
            break;
        }
        if (keep)
        {
            // m is a local copy, so it has to be prepared before it is stored. The entry in
            // methodsByName stays as it was collected.
            PrepareDirectCall(m);
            cache->methods[size_t(k)] = m;
        }
    }

    for (int i = 0; i < messageCount; ++i)
    {
        ScriptMessageDescriptor message;
        // A message that is not meant for scripts or has no name is skipped, but its slot remains,
        // so that slots still follow the source's indices.
        if (!s_MessageSource.at(i, message) || !(message.options & kMessageSendToScripts) || message.name == nullptr)
            continue;
        ScriptingMethod m = cache->FindMethodByName(message.name);
        if (m.method && CheckMessageHandler(m.method, message, common, requester))
        {
            PrepareDirectCall(m);
            cache->methods[size_t(kScriptMethodFixedCount + i)] = m;
        }
    }

    // Every collected method with the RPC attribute is announced, whether or not it handles a
    // message. The name points into this cache's map, so a hook that keeps it must copy it.
    if (s_RpcHook && common.rpc)
    {
        for (const auto& entry : cache->methodsByName)
        {
            if (MethodHasAttribute(entry.second.method, common.rpc))
                s_RpcHook(entry.first.c_str());
        }
    }
    return cache;
}

// The transfer cache is an opaque pointer here, so its release goes through the registered
// destroyer. The exchange takes the pointer out atomically, so it can be handed over only once.
void DestroyScriptCache(MonoScriptCache* cache)
{
    if (void* transfer = cache->transferCache.exchange(nullptr))
    {
        if (s_TransferCacheDestroyer)
            s_TransferCacheDestroyer(transfer);
    }
    delete cache;
}
} // namespace

ScriptingMethod MonoScriptCache::FindMethodByName(const char* name) const
{
    auto it = methodsByName.find(name);
    return it == methodsByName.end() ? kNullScriptingMethod : it->second;
}

// A source missing either function restores the default table. Caches already built keep the slots
// laid out for the old source, so a change affects only those built later.
void SetScriptMessageSource(const ScriptMessageSource& source)
{
    s_MessageSource = source.count && source.at ? source : DefaultMessageSource();
}

// Image "Game", no namespace and class "Door" give "Game::Door". The image name keeps classes of
// the same name in different assemblies apart.
EngineString MakeClassKey(MonoClass* klass)
{
    return FormatString("%s:%s:%s", GetManagedClassImageName(klass), mono_class_get_namespace(klass),
                        mono_class_get_name(klass));
}

// Unlike AcquireScriptCache, this adds no reference of its own and does not register a cache it
// builds. The script type argument is ignored; the type is worked out from the class.
MonoScriptCache* BuildScriptCache(MonoClass* klass, int /*scriptTypeByte*/, Object* requester)
{
    EngineString key = klass ? MakeClassKey(klass) : EngineString("ClassNotFound");
    if (ScriptingManager* manager = GetScriptingManagerPtr())
    {
        if (MonoScriptCache* existing = manager->FindScriptCache(key.c_str()))
            return existing;
    }
    return NewScriptCache(klass, requester);
}

// The caller owns one reference to the result and must give it back with ReleaseReference. Scripts
// whose class is null all use the key "ClassNotFound" and so share one cache. Without a manager
// nothing can be shared, and each call builds its own cache with a single reference.
MonoScriptCache* AcquireScriptCache(MonoClass* klass, Object* requester)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager)
    {
        EngineString key = klass ? MakeClassKey(klass) : EngineString("ClassNotFound");
        if (MonoScriptCache* existing = manager->AcquireScriptCache(key.c_str()))
            return existing;
    }
    MonoScriptCache* cache = NewScriptCache(klass, requester);
    AddReference(cache);
    if (manager)
    {
        // Another thread may have registered the same class meanwhile: use its cache.
        MonoScriptCache* registered = manager->AcquireScriptCache(cache->classKey.c_str());
        // The cache built here lost the race and was handed to nobody, so it is destroyed at once.
        // The caller receives the winner, with the reference that the lookup has just taken on it.
        if (registered != cache)
        {
            cache->refCount.store(0);
            DestroyScriptCache(cache);
            return registered;
        }
        ReleaseReference(cache); // the lookup's extra reference
    }
    return cache;
}

const char* GetScriptTypeMessageFormat(int scriptType)
{
    switch (scriptType)
    {
    case kScriptTypeMissingClass: return "The referenced script on this Behaviour is missing!";
    case kScriptTypeGenericClass: return "The class named '%s' is generic. Generic MonoBehaviours are not supported!";
    case kScriptTypeInterface: return "The class named '%s' is an interface. The script can't be an interface!";
    case kScriptTypeAbstractClass: return "The class named '%s' is abstract. The script class can't be abstract!";
    case kScriptTypeClassDoesNotExist: return "The class named '%s' does not exist!";
    case kScriptTypeNotDerived: return "The class named '%s' is not derived from MonoBehaviour or ScriptableObject!";
    case kScriptTypeNotInitialized: return "The class named '%s' is not yet initialized!";
    default: return "";
    }
}

// Empty for a script type that has no message, which includes the usable ones. A null or empty
// name becomes "Unknown", as in "The class named 'Unknown' does not exist!". The text for a
// missing class has no placeholder and is returned unchanged.
EngineString GetScriptTypeMessage(int scriptType, const char* className)
{
    const char* format = GetScriptTypeMessageFormat(scriptType);
    if (format[0] == '\0')
        return EngineString();
    const char* name = (className && className[0]) ? className : "Unknown";
    if (std::strstr(format, "%s") == nullptr)
        return EngineString(format);
    return FormatString(format, name);
}

// The count is raised before the manager sees the cache, so a cache is not registered while nobody
// holds it. Registration is requested again with each added reference.
void AddReference(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    cache->refCount.fetch_add(1);
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        manager->RegisterScriptCache(cache);
}

void ReleaseReference(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    // fetch_sub returns the old count, hence the extra subtraction: an old count of 1 gives 0, and
    // that caller alone destroys the cache.
    int remaining = cache->refCount.fetch_sub(1) - 1;
    if (remaining == 0)
    {
        DestroyScriptCache(cache);
        return;
    }
    // The manager stored in the cache comes first, and the global one is used only when none is
    // stored. It is told of each release that leaves references behind.
    ScriptingManager* manager = cache->registry.load();
    if (manager == nullptr)
        manager = GetScriptingManagerPtr();
    if (manager)
        manager->UnregisterScriptCache(cache);
    else if (remaining == 1 && !cache->registryReferenceReleased.exchange(true))
        ReleaseReference(cache); // nobody holds the registry's reference
}

void SetRpcHook(RpcMethodHook hook)
{
    s_RpcHook = hook;
}

// The destroyer must be set before caches holding transfer data are released, because
// DestroyScriptCache looks it up at that moment.
void SetScriptTransferCacheDestroyer(ScriptTransferCacheDestroyer destroyer)
{
    s_TransferCacheDestroyer = destroyer;
}

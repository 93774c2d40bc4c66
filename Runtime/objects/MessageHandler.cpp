/*
 * Routes messages to per-class handlers through a flat lookup table. Constructing a
 * MessageIdentifier gives it the next index in a shared list, and handler registrations collect in
 * a map keyed by class and message. BuildMessageTable then walks the base chain of each registered
 * class once and stores the winning handler, so a send costs one array access. GetMessageTable
 * builds the table on first use. Handlers, classes or messages registered after a build stay out
 * of the table until BuildMessageTable runs again, which also turns all enable bits back on.
 */
#include "Runtime/objects/MessageHandler.h"

#include <map>
#include <memory>
#include <utility>

namespace
{
// A function-local static, because identifiers are global objects and may be constructed before
// other globals of this file. The list holds raw pointers and nothing removes them, so an
// identifier has to live as long as the list is used.
std::vector<MessageIdentifier*>& Identifiers()
{
    static std::vector<MessageIdentifier*> identifiers;
    return identifiers;
}

// canHandle stays null for a handler of one message; a dispatcher can supply it to decide per
// receiver.
struct PendingHandler
{
    MessageHandlerFn handler = nullptr;
    CanHandleMessageFn canHandle = nullptr;
};

// (classID, messageID) -> handler; messageID -1 is a dispatcher for all.
std::map<std::pair<int, int>, PendingHandler>& Registered()
{
    static std::map<std::pair<int, int>, PendingHandler> handlers;
    return handlers;
}

std::unique_ptr<MessageTable>& TableStorage()
{
    static std::unique_ptr<MessageTable> table;
    return table;
}
} // namespace

MessageIdentifier::MessageIdentifier(const char* name, int options_, int parameterKind_,
                                     const char* scriptParameterClassName_)
    : messageName(name), scriptParameterClassName(scriptParameterClassName_), parameterKind(parameterKind_),
      options(options_)
{
    // The ID is the list size before the append, so the first identifier gets 0, the next 1, and
    // the list index equals the ID. Initialization order between source files is not fixed, so do
    // not store these numbers or rely on their values.
    messageID = static_cast<int>(Identifiers().size());
    Identifiers().push_back(this);
}

int GetMessageIdentifierCount()
{
    return static_cast<int>(Identifiers().size());
}

const MessageIdentifier* GetMessageIdentifier(int messageID)
{
    auto& ids = Identifiers();
    return messageID >= 0 && messageID < static_cast<int>(ids.size()) ? ids[messageID] : nullptr;
}

// A linear search by the quoted message name, not the variable name; the first one registered wins
// when names repeat.
const MessageIdentifier* FindMessageIdentifier(std::string_view name)
{
    for (MessageIdentifier* m : Identifiers())
        if (name == m->messageName)
            return m;
    return nullptr;
}

// Sets just the handler of the (class, message) entry, so registering the same pair again replaces
// the earlier handler. The parameter kind is accepted but not used.
void RegisterMessageHandler(int classID, const MessageIdentifier& message, MessageHandlerFn handler, int parameterKind)
{
    (void)parameterKind;
    Registered()[{classID, message.messageID}].handler = handler;
}

void RegisterAllMessagesHandler(int classID, MessageHandlerFn handler, CanHandleMessageFn canHandle)
{
    Registered()[{classID, -1}] = PendingHandler{handler, canHandle};
}

// Each message is a row of m_ClassCount entries: with 100 classes, message 3 and class 7 give
// entry 307. IDs beyond the sizes of the last build return null, which covers messages and classes
// registered since.
const MessageTable::Entry* MessageTable::Find(int classID, int messageID) const
{
    if (classID < 0 || classID >= m_ClassCount || messageID < 0 || messageID >= m_MessageCount)
        return nullptr;
    const Entry& e = m_Entries[static_cast<size_t>(messageID) * m_ClassCount + classID];
    return e.handler ? &e : nullptr;
}

// Does not ask canHandle, so for a class with a dispatcher this says nothing about a particular
// receiver; WillHandle does.
bool MessageTable::HasMessageCallback(int classID, const MessageIdentifier& message) const
{
    return Find(classID, message.messageID) != nullptr && IsMessageEnabled(classID, message.messageID);
}

// The receiver must not be null. The enable bit is tested before canHandle, so a disabled message
// costs no dispatcher call.
bool MessageTable::WillHandle(Object* receiver, const MessageIdentifier& message) const
{
    const int classID = receiver->GetClassID();
    const Entry* e = Find(classID, message.messageID);
    if (e == nullptr || !IsMessageEnabled(classID, message.messageID))
        return false;
    return e->canHandle == nullptr || e->canHandle(receiver, message);
}

// Trusts the class ID passed in rather than reading it from the receiver, and does not ask
// canHandle. Callers that need the dispatcher's answer call WillHandle first. Without an enabled
// handler the call does nothing and data stays as it was.
void MessageTable::HandleMessage(Object* receiver, int classID, const MessageIdentifier& message,
                                 MessageData& data) const
{
    const Entry* e = Find(classID, message.messageID);
    if (e != nullptr && IsMessageEnabled(classID, message.messageID))
        e->handler(receiver, message, data);
}

// The bit belongs to this exact class: switching a message off for a base leaves its derived
// classes on, as each has its own column. IDs outside the table are ignored.
void MessageTable::SetMessageEnabled(int classID, int messageID, bool enabled)
{
    if (classID >= 0 && classID < m_ClassCount && messageID >= 0 && messageID < m_MessageCount)
        m_Enabled[static_cast<size_t>(messageID) * m_ClassCount + classID] = enabled;
}

// The bit is also true for pairs without a handler, so it has to be combined with Find to tell
// whether anything will run.
bool MessageTable::IsMessageEnabled(int classID, int messageID) const
{
    if (classID < 0 || classID >= m_ClassCount || messageID < 0 || messageID >= m_MessageCount)
        return false;
    return m_Enabled[static_cast<size_t>(messageID) * m_ClassCount + classID];
}

// Replaces any existing table with an empty one whose counts are 0. Lookups then find nothing
// until BuildMessageTable fills it, since GetMessageTable builds only when there is no table at
// all.
void CreateMessageTable()
{
    TableStorage() = std::make_unique<MessageTable>();
}

// Fills the existing table object in place, so references obtained from GetMessageTable stay valid
// across a rebuild.
void BuildMessageTable()
{
    if (!TableStorage())
        CreateMessageTable();
    MessageTable& table = *TableStorage();
    // One more than the highest registered class ID, so IDs can index columns directly. With
    // classes 1, 4 and 43 there are 44 columns, and the gaps keep null handlers.
    int classCount = 0;
    for (int id = 0; id <= kLargestClassID; ++id)
        if (FindClassRecord(id))
            classCount = id + 1;
    table.m_ClassCount = classCount;
    table.m_MessageCount = GetMessageIdentifierCount();
    const size_t size = static_cast<size_t>(classCount) * table.m_MessageCount;
    table.m_Entries.assign(size, MessageTable::Entry{});
    table.m_Enabled.assign(size, true);
    auto& registered = Registered();
    for (int classID = 0; classID < classCount; ++classID)
    {
        const ClassRecord* record = FindClassRecord(classID);
        if (record == nullptr)
            continue;
        for (int messageID = 0; messageID < table.m_MessageCount; ++messageID)
        {
            // The nearest class in the base chain with a handler (or dispatcher) wins.
            for (const ClassRecord* r = record; r != nullptr; r = r->base)
            {
                // Within one class an exact handler beats the dispatcher, but a nearer class beats
                // a farther one. A class with just a dispatcher therefore uses it even when its
                // base has an exact handler for the message.
                auto it = registered.find({r->classID, messageID});
                if (it == registered.end())
                    it = registered.find({r->classID, -1});
                if (it != registered.end())
                {
                    table.m_Entries[static_cast<size_t>(messageID) * classCount + classID] = {it->second.handler,
                                                                                              it->second.canHandle};
                    // Without this, the walk would go on and a base's handler would overwrite the
                    // nearer one.
                    break;
                }
            }
        }
    }
}

// Invalidates references from GetMessageTable. The next call there builds a fresh table with all
// messages enabled.
void DestroyMessageTable()
{
    TableStorage().reset();
}

MessageTable& GetMessageTable()
{
    if (!TableStorage())
        BuildMessageTable();
    return *TableStorage();
}

using MI = MessageIdentifier;
// Within this file IDs rise in the order of these definitions. The quoted string is what
// FindMessageIdentifier matches, and it can differ from the variable name, as with kEnterContact
// and "OnCollisionEnter".
MessageIdentifier kTransformChanged("OnTransformChanged", MI::kNoOptions, kMessageIntParameter);
MessageIdentifier kLevelWasLoaded("OnLevelWasLoaded", MI::kSendToScripts, kMessageIntParameter);
MessageIdentifier kApplicationPause("OnApplicationPause", MI::kSendToScripts, kMessageBoolParameter);
MessageIdentifier kApplicationFocus("OnApplicationFocus", MI::kSendToScripts, kMessageBoolParameter);
MessageIdentifier kApplicationQuit("OnApplicationQuit", MI::kSendToScripts);
MessageIdentifier kShiftLightmapIndex("ShiftLightmapIndex", MI::kNoOptions, kMessageIntParameter);
MessageIdentifier kPreCull("OnPreCull", MI::kSendToScripts | MI::kDontSendToDisabled);
MessageIdentifier kPreRender("OnPreRender", MI::kSendToScripts | MI::kDontSendToDisabled);
MessageIdentifier kPostRender("OnPostRender", MI::kSendToScripts | MI::kDontSendToDisabled);
MessageIdentifier kWillRenderObject("OnWillRenderObject", MI::kSendToScripts | MI::kDontSendToDisabled);
MessageIdentifier kBecameVisible("OnBecameVisible", MI::kSendToScripts);
MessageIdentifier kBecameInvisible("OnBecameInvisible", MI::kSendToScripts);
MessageIdentifier kDidModifyMesh("OnDidModifyMesh");
MessageIdentifier kDidModifyBounds("OnDidModifyMeshBounds");
// A plain number as parameter kind is an engine class ID, as with the trigger messages further
// down.
MessageIdentifier kDidDeleteMesh("OnDidModifyMeshDelete", MI::kNoOptions, 43);
MessageIdentifier kLayersChanged("OnLayersChanged");
MessageIdentifier kParticleCollision("OnParticleCollision", MI::kSendToScripts, kClassGameObject, "GameObject");
MessageIdentifier kDidAddComponent("OnDidAddComponent", MI::kNoOptions, kClassComponent);
MessageIdentifier kCanvasHierarchyChanged("OnCanvasHierarchyChanged", MI::kSendToScripts);
MessageIdentifier kRectTransformDimensionsChange("OnRectTransformDimensionsChange",
                                                 MI::kSendToScripts | MI::kDontSendToDisabled);
MessageIdentifier kCanvasGroupChanged("OnCanvasGroupChanged", MI::kSendToScripts | MI::kDontSendToDisabled);
MessageIdentifier kTransformParentChanged("OnTransformParentChanged", MI::kSendToScripts | MI::kDontSendToDisabled);
MessageIdentifier kTransformChildrenChanged("OnTransformChildrenChanged", MI::kSendToScripts | MI::kDontSendToDisabled);
MessageIdentifier kBeforeTransformParentChanged("OnBeforeTransformParentChanged",
                                                MI::kSendToScripts | MI::kDontSendToDisabled);
MessageIdentifier kDidApplyAnimationProperties("OnDidApplyAnimationProperties", MI::kSendToScripts);
MessageIdentifier kRectTransformRemoved("OnRectTransformRemoved", MI::kSendToScripts);
MessageIdentifier kDidModifyMotion("OnDidModifyMotion");
MessageIdentifier kDidModifyAnimatorController("OnDidModifyAnimatorController");
MessageIdentifier kDidModifyRigmon("OnDidModifyRigmon");
MessageIdentifier kAnimatorMove("OnAnimatorMove", MI::kSendToScripts | MI::kDontSendToDisabled);
MessageIdentifier kAnimatorMoveBuiltin("OnAnimatorMoveBuiltin", MI::kNoOptions, kMessageRootMotionParameter);
MessageIdentifier kAnimatorIK("OnAnimatorIK", MI::kSendToScripts | MI::kDontSendToDisabled, kMessageIntParameter);
MessageIdentifier kDidVelocityChange("OnDidVelocityChange", MI::kNoOptions, kMessageVector3Parameter);
MessageIdentifier kTerrainChanged("OnTerrainChanged", MI::kSendToScripts, kMessageIntParameter, "TerrainChangedFlags");
MessageIdentifier kEnterContact("OnCollisionEnter", MI::kSendToScripts, kMessageCollisionParameter, "Collision");
MessageIdentifier kStayContact("OnCollisionStay", MI::kSendToScripts, kMessageCollisionParameter, "Collision");
MessageIdentifier kExitContact("OnCollisionExit", MI::kSendToScripts, kMessageCollisionParameter, "Collision");
MessageIdentifier kEnterTrigger("OnTriggerEnter", MI::kSendToScripts, 56, "Collider");
MessageIdentifier kStayTrigger("OnTriggerStay", MI::kSendToScripts, 56, "Collider");
MessageIdentifier kExitTrigger("OnTriggerExit", MI::kSendToScripts, 56, "Collider");
MessageIdentifier kJointBreak("OnJointBreak", MI::kSendToScripts, kMessageFloatParameter);
MessageIdentifier kEnterContact2D("OnCollisionEnter2D", MI::kSendToScripts, kMessageCollision2DParameter,
                                  "Collision2D");
MessageIdentifier kStayContact2D("OnCollisionStay2D", MI::kSendToScripts, kMessageCollision2DParameter, "Collision2D");
MessageIdentifier kExitContact2D("OnCollisionExit2D", MI::kSendToScripts, kMessageCollision2DParameter, "Collision2D");
MessageIdentifier kEnterTrigger2D("OnTriggerEnter2D", MI::kSendToScripts, 53, "Collider2D");
MessageIdentifier kStayTrigger2D("OnTriggerStay2D", MI::kSendToScripts, 53, "Collider2D");
MessageIdentifier kExitTrigger2D("OnTriggerExit2D", MI::kSendToScripts, 53, "Collider2D");
// This kind does not say which script class is passed, so the class name beside it does.
MessageIdentifier kControllerColliderHit("OnControllerColliderHit", MI::kSendToScripts, kMessageAnyScriptingObject,
                                         "ControllerColliderHit");
MessageIdentifier kSerializeNetworkView("OnSerializeNetworkView", MI::kSendToScripts, kMessageAnyScriptingObject,
                                        "BitStream");
MessageIdentifier kNetworkInstantiate("OnNetworkInstantiate", MI::kSendToScripts, kMessageAnyScriptingObject,
                                      "NetworkMessageInfo");

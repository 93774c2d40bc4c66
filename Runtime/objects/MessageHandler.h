/*
 * Declares the message identifiers, the payload that travels with a send, and the table that finds
 * a class's handler. A MessageIdentifier registers itself when constructed, handlers are
 * registered against its ID, and BuildMessageTable combines both. A sender wraps its argument in a
 * MessageData, asks the table whether the receiver handles the message, and passes both to
 * HandleMessage. The handler reads the value back with the getter that matches the factory used.
 */
#pragma once
// Messages: identifiers numbered at registration, per-class handlers merged
// with their bases' by BuildMessageTable, and an enable bit per
// (message, class) that physics and navigation toggle.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "Runtime/objects/Object.h"

// These values share one int with class IDs, so a class ID must never equal one of them.
enum MessageParameterKind
{
    kMessageNoParameter = 0,
    kMessageIntParameter = 100000,
    kMessageBoolParameter = 100001,
    kMessageFloatParameter = 100002,
    kMessageAnyScriptingObject = 100003,
    kMessageCollisionParameter = 100004,
    kMessageVector3Parameter = 100005,
    kMessageRootMotionParameter = 100006,
    kMessageCollision2DParameter = 100007,
    // any other value is an engine class ID
};

struct MessageIdentifier
{
    // Bit flags, combined with |: kSendToScripts | kDontSendToDisabled is 0x5.
    enum Options
    {
        kNoOptions = 0,
        kSendToScripts = 0x1,
        kDontSendToDisabled = 0x4,
    };

    // Registers itself and takes the next message ID.
    MessageIdentifier(const char* name, int options = kNoOptions, int parameterKind = kMessageNoParameter,
                      const char* scriptParameterClassName = nullptr);
    // The registry keeps this object's address and its ID is its index there, so a copy would be
    // an unregistered twin with the same ID.
    MessageIdentifier(const MessageIdentifier&) = delete;
    MessageIdentifier& operator=(const MessageIdentifier&) = delete;

    // Both names are kept as pointers, not copied, so pass string literals or other storage that
    // lives as long as the identifier.
    const char* messageName;
    const char* scriptParameterClassName;
    int parameterKind;
    int options;
    // Index into the registered identifiers and row number in MessageTable.
    int messageID;
};

// The payload of one send; receivers may change it.
struct MessageData
{
    // Tells how word is to be read. The getters do not check it, so a receiver must know the kind
    // from the message or test it first.
    int kind = kMessageNoParameter;
    intptr_t word = 0;
    // None of the factories below sets this; a sender that needs it assigns it afterwards.
    void* scriptingObject = nullptr;

    MessageData() = default;
    static MessageData Int(int value)
    {
        MessageData d;
        d.kind = kMessageIntParameter;
        // A negative value is sign-extended when intptr_t is wider, and GetInt narrows it back to
        // the same int.
        d.word = value;
        return d;
    }
    static MessageData Bool(bool value)
    {
        MessageData d;
        d.kind = kMessageBoolParameter;
        d.word = value ? 1 : 0;
        return d;
    }
    static MessageData Float(float value)
    {
        MessageData d;
        d.kind = kMessageFloatParameter;
        // Carries the bit pattern, not a converted number: 1.0f travels as 0x3F800000 and GetFloat
        // copies the same bits back, so no precision is lost.
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        d.word = static_cast<intptr_t>(bits);
        return d;
    }
    // Stores the address without taking ownership; the object must stay alive until the send has
    // finished.
    static MessageData Pointer(void* p, int kind)
    {
        MessageData d;
        d.kind = kind;
        d.word = reinterpret_cast<intptr_t>(p);
        return d;
    }

    int GetInt() const { return static_cast<int>(word); }
    bool GetBool() const { return word != 0; }
    float GetFloat() const
    {
        uint32_t bits = static_cast<uint32_t>(word);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // An unchecked cast: T must be the type whose pointer was passed to Pointer, or the result is
    // meaningless.
    template<class T>
    T* GetPointer() const
    {
        return reinterpret_cast<T*>(word);
    }
};

// data is passed by reference, so what a handler writes is seen by the sender when the call
// returns.
typedef void (*MessageHandlerFn)(Object* receiver, const MessageIdentifier& message, MessageData& data);
// A dispatcher for every message (script components): asks first.
typedef bool (*CanHandleMessageFn)(Object* receiver, const MessageIdentifier& message);

int GetMessageIdentifierCount();
const MessageIdentifier* GetMessageIdentifier(int messageID);
const MessageIdentifier* FindMessageIdentifier(std::string_view name);

// Before BuildMessageTable.
void RegisterMessageHandler(int classID, const MessageIdentifier& message, MessageHandlerFn handler,
                            int parameterKind = -1);
void RegisterAllMessagesHandler(int classID, MessageHandlerFn handler, CanHandleMessageFn canHandle);

class MessageTable
{
public:
    // Counts the identifiers registered now, which can exceed the rows of the last build; lookups
    // for the extra IDs report no handler.
    int GetMessageCount() const { return GetMessageIdentifierCount(); }
    const MessageIdentifier* GetMessage(int messageID) const { return GetMessageIdentifier(messageID); }
    // The class (or a base) handles it and its enable bit is set.
    bool HasMessageCallback(int classID, const MessageIdentifier& message) const;
    // Also asks a dispatcher whether this receiver handles it.
    bool WillHandle(Object* receiver, const MessageIdentifier& message) const;
    // Does nothing when the class has no handler or the message is disabled for it.
    void HandleMessage(Object* receiver, int classID, const MessageIdentifier& message, MessageData& data) const;
    void SetMessageEnabled(int classID, int messageID, bool enabled);
    bool IsMessageEnabled(int classID, int messageID) const;
    int GetClassCount() const { return m_ClassCount; }

private:
    friend void BuildMessageTable();
    struct Entry
    {
        MessageHandlerFn handler = nullptr;
        CanHandleMessageFn canHandle = nullptr;
    };
    const Entry* Find(int classID, int messageID) const;
    std::vector<Entry> m_Entries; // messageID * classCount + classID
    // Indexed like m_Entries, and set to true throughout by each build.
    std::vector<bool> m_Enabled;
    int m_ClassCount = 0;
    int m_MessageCount = 0;
};

// Create leaves an empty table and Build fills it; Build also creates one when needed.
void CreateMessageTable();
void BuildMessageTable();
void DestroyMessageTable();
MessageTable& GetMessageTable();

// The engine's built-in messages.
extern MessageIdentifier kTransformChanged; // "OnTransformChanged" (int mask)
extern MessageIdentifier kLevelWasLoaded;   // int
extern MessageIdentifier kApplicationPause; // bool
extern MessageIdentifier kApplicationFocus; // bool
extern MessageIdentifier kApplicationQuit;
extern MessageIdentifier kShiftLightmapIndex; // int
extern MessageIdentifier kPreCull;
extern MessageIdentifier kPreRender;
extern MessageIdentifier kPostRender;
extern MessageIdentifier kWillRenderObject;
extern MessageIdentifier kBecameVisible;
extern MessageIdentifier kBecameInvisible;
extern MessageIdentifier kDidModifyMesh;
extern MessageIdentifier kDidModifyBounds;
extern MessageIdentifier kDidDeleteMesh; // Mesh
extern MessageIdentifier kLayersChanged;
extern MessageIdentifier kParticleCollision; // GameObject
extern MessageIdentifier kDidAddComponent;   // Component
extern MessageIdentifier kCanvasHierarchyChanged;
extern MessageIdentifier kRectTransformDimensionsChange;
extern MessageIdentifier kCanvasGroupChanged;
extern MessageIdentifier kTransformParentChanged;
extern MessageIdentifier kTransformChildrenChanged;
extern MessageIdentifier kBeforeTransformParentChanged;
extern MessageIdentifier kDidApplyAnimationProperties;
extern MessageIdentifier kRectTransformRemoved;
extern MessageIdentifier kDidModifyMotion;
extern MessageIdentifier kDidModifyAnimatorController;
extern MessageIdentifier kDidModifyRigmon;
extern MessageIdentifier kAnimatorMove;
extern MessageIdentifier kAnimatorMoveBuiltin; // root-motion record
extern MessageIdentifier kAnimatorIK;          // int
extern MessageIdentifier kDidVelocityChange;   // Vector3f
extern MessageIdentifier kTerrainChanged;      // int, "TerrainChangedFlags"
extern MessageIdentifier kEnterContact;        // "OnCollisionEnter"
extern MessageIdentifier kStayContact;
extern MessageIdentifier kExitContact;
extern MessageIdentifier kEnterTrigger; // Collider
extern MessageIdentifier kStayTrigger;
extern MessageIdentifier kExitTrigger;
extern MessageIdentifier kJointBreak; // float
extern MessageIdentifier kEnterContact2D;
extern MessageIdentifier kStayContact2D;
extern MessageIdentifier kExitContact2D;
extern MessageIdentifier kEnterTrigger2D; // Collider2D
extern MessageIdentifier kStayTrigger2D;
extern MessageIdentifier kExitTrigger2D;
extern MessageIdentifier kControllerColliderHit;
extern MessageIdentifier kSerializeNetworkView;
extern MessageIdentifier kNetworkInstantiate;

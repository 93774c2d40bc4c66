/*
 * Carries one permission request at a time from the asking script to the user's answer.
 * RequestCameraAuthorization parks an unfinished operation in the shared state,
 * GetUserAuthorizationDialog finds or builds the dialog while that operation is pending, and
 * ReplyToUserAuthorization records the answer, hides the dialog and completes the operation. The
 * dialog is remembered by instance ID, not by pointer, so one destroyed elsewhere is noticed at
 * the next lookup.
 */
#include "Runtime/Mono/UserAuthorization.h"

#include <atomic>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/persistence/AsyncOperation.h"

namespace
{
// Done when the user has answered (or at once when nothing had to be asked).
class UserAuthorizationOperation : public AsyncOperation
{
public:
    explicit UserAuthorizationOperation(bool done) : m_Done(done) {}
    // The acquire load pairs with the release store in Complete, so a thread that sees true also
    // sees what was written before completion.
    bool IsDone() override { return m_Done.load(std::memory_order_acquire); }
    float GetProgress() override { return IsDone() ? 1.0f : 0.0f; }
    void Complete() { m_Done.store(true, std::memory_order_release); }

private:
    std::atomic<bool> m_Done;
};

const char* const kDialogName = "UserAuthorizationDialog";

// An ID whose object is gone or is no MonoBehaviour is reset to 0, which lets
// GetUserAuthorizationDialog build a new dialog.
MonoBehaviour* FindDialog(UserAuthorizationState& state)
{
    Object* object = FindObjectByInstanceID(state.dialogInstanceID);
    if (object == nullptr || object->GetClassID() != kClassMonoBehaviour)
    {
        state.dialogInstanceID = 0;
        return nullptr;
    }
    return static_cast<MonoBehaviour*>(object);
}

// The built-in script of that name when loaded, else the engine's class of
// that name with a script made for it.
MonoScript* FindDialogScript()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr)
        return nullptr;
    if (MonoScript* script = manager->FindScriptByClassName(kDialogName))
        return script;
    MonoClass* klass = GetEngineClass(kDialogName, true);
    if (klass == nullptr)
        return nullptr;
    if (MonoScript* script = manager->FindScriptForClass(klass))
        return script;
    return CreateMonoScriptForClass(klass);
}

void DestroyDialog(UserAuthorizationState& state)
{
    if (MonoBehaviour* dialog = FindDialog(state))
    {
        Kavra::GameObject* go = dialog->GetGameObjectPtr();
        // Destroying the game object takes the behaviour with it; a behaviour without a game
        // object is destroyed by itself.
        DestroyObjectImmediate(go != nullptr ? static_cast<Object*>(go) : dialog, true);
    }
    state.dialogInstanceID = 0;
}
} // namespace

UserAuthorizationState& GetUserAuthorizationState()
{
    static UserAuthorizationState state;
    return state;
}

AsyncOperation* RequestCameraAuthorization(int modes)
{
    UserAuthorizationState& state = GetUserAuthorizationState();
    if (state.pendingOperation != nullptr)
    {
        ErrorString("A RequestUserAuthorization is already pending.");
        return nullptr;
    }
    // Other bits are dropped, so modes 4 gives wanted 0 and counts as granted. With grantedModes 1
    // and modes 3, 1 & 3 is 1, not 3, and the request has to wait.
    const int wanted = modes & (kUserAuthorizationWebCam | kUserAuthorizationMicrophone);
    if ((state.grantedModes & wanted) == wanted)
        return new UserAuthorizationOperation(true);
    auto* operation = new UserAuthorizationOperation(false);
    operation->Retain(); // the state's reference
    state.pendingOperation = operation;
    state.requestedModes = wanted;
    return operation;
}

void ReplyToUserAuthorization(UserAuthorizationState& state, bool reply, bool remember)
{
    (void)remember;
    // A refusal leaves earlier grants alone: nothing here takes a bit away.
    if (reply)
        state.grantedModes |= state.requestedModes;
    state.requestedModes = 0;
    AsyncOperation* operation = state.pendingOperation;
    // Cleared before the completion callback runs, so a callback that makes a new request is not
    // turned down as already pending. The local pointer keeps the state's reference until the end.
    state.pendingOperation = nullptr;
    if (MonoBehaviour* dialog = FindDialog(state))
        if (Kavra::GameObject* go = dialog->GetGameObjectPtr())
            go->SetActive(false);
    if (operation == nullptr)
        return;
    // Completion comes first so that the callback finds IsDone true, and Release comes last
    // because it may drop the final reference.
    static_cast<UserAuthorizationOperation*>(operation)->Complete();
    operation->InvokeCompletionCallback();
    operation->Release();
}

MonoBehaviour* GetUserAuthorizationDialog()
{
    UserAuthorizationState& state = GetUserAuthorizationState();
    if (state.pendingOperation == nullptr)
    {
        // An answer merely deactivates the dialog; its game object goes away here, at the first
        // call with nothing pending.
        DestroyDialog(state);
        return nullptr;
    }
    if (MonoBehaviour* dialog = FindDialog(state))
    {
        // Deactivated by the last answer, shown again for this request.
        if (Kavra::GameObject* go = dialog->GetGameObjectPtr(); go && !go->IsSelfActive())
            go->SetActive(true);
        return dialog;
    }
    MonoScript* script = FindDialogScript();
    if (script == nullptr)
    {
        ErrorString("The user authorization dialog cannot be shown: there is no UserAuthorizationDialog script.");
        return nullptr;
    }
    Kavra::GameObject* go = CreateGameObject(kDialogName);
    EngineString error;
    Kavra::Component* component = AddComponentWithClassID(*go, kClassMonoBehaviour, script, &error);
    if (component == nullptr)
    {
        if (!error.empty())
            ErrorString(error);
        if (Object* again = FindObjectByInstanceID(go->GetInstanceID()))
            DestroyObjectImmediate(again, true);
        return nullptr;
    }
    state.dialogInstanceID = component->GetInstanceID();
    return static_cast<MonoBehaviour*>(component);
}

void ResetUserAuthorizationStateForTests()
{
    UserAuthorizationState& state = GetUserAuthorizationState();
    // Must come before the state is overwritten, since the dialog's ID is stored there.
    DestroyDialog(state);
    if (state.pendingOperation != nullptr)
        state.pendingOperation->Release();
    state = UserAuthorizationState();
}

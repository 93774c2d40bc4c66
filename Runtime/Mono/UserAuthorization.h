#pragma once
// The user-authorisation state: which of the camera and microphone
// permissions scripts hold, the request a script waits on, and the dialog
// that asks the user while that request is pending. Main thread only.
class AsyncOperation;
class MonoBehaviour;

enum UserAuthorizationMode
{
    kUserAuthorizationWebCam = 1,
    kUserAuthorizationMicrophone = 2,
};

struct UserAuthorizationState
{
    int grantedModes = kUserAuthorizationWebCam | kUserAuthorizationMicrophone;
    // The modes of the pending request.
    int requestedModes = 0;
    // The pending request's operation (one reference), null when none.
    AsyncOperation* pendingOperation = nullptr;
    // The dialog behaviour on its "UserAuthorizationDialog" game object.
    int dialogInstanceID = 0;
};

UserAuthorizationState& GetUserAuthorizationState();

// A script's permission request for the mode bits: an operation that is done
// at once when every requested bit is granted, else pending until the user
// answers. Null, after the error "A RequestUserAuthorization is already
// pending.", while another request is pending. The caller holds a reference.
AsyncOperation* RequestCameraAuthorization(int modes);

// The user's answer: yes adds the requested modes to the granted ones. The
// request is cleared, its operation completed (waiting coroutines go on) and
// released, and the dialog's game object deactivated. Remembering the answer
// has no effect on this platform.
void ReplyToUserAuthorization(UserAuthorizationState& state, bool reply, bool remember);

// While a request is pending, the dialog: a script component of class
// "UserAuthorizationDialog" on an active game object of that name with a
// Transform, made on the first call. With none pending, any dialog is
// destroyed and the answer is null. Null too, with an error, when the
// dialog's script cannot be found.
MonoBehaviour* GetUserAuthorizationDialog();

// Test support: the starting state (a pending request is released unanswered).
void ResetUserAuthorizationStateForTests();

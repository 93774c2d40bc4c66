// KavraEngine.Application (quitting, screenshots, user authorisation) and
// the unhandled-exception hook.
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/UserAuthorization.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/player/QuitRequest.h"
#include "Runtime/camera/Screenshot.h"

namespace
{
void Application_Quit()
{
    PlayerRequestQuit();
}

void Application_CancelQuit()
{
    PlayerCancelQuit();
}

void Application_CaptureScreenshot(MonoString* fileName, int superSize)
{
    if (fileName == nullptr)
    {
        ErrorString("CaptureScreenshot needs a file name");
        return;
    }
    RequestScreenshot(ScriptingStringToCpp(fileName).c_str(), superSize);
}

// The operation of the request, or one holding none (while another request
// is pending), whose use raises a null reference.
MonoObject* Application_RequestUserAuthorization(int mode)
{
    const CommonScriptingClasses* classes = GetCommonScriptingClassesOrNull();
    MonoObject* wrapper = classes ? NewManagedObject(classes->asyncOperation) : nullptr;
    if (wrapper == nullptr)
        RaiseKavraException("%s", "The scripting runtime has no AsyncOperation class.");
    SetManagedRecordPointer(wrapper, RequestCameraAuthorization(mode));
    return wrapper;
}

MonoBoolean Application_HasUserAuthorization(int mode)
{
    return (GetUserAuthorizationState().grantedModes & mode) == mode;
}

void Application_ReplyToUserAuthorizationRequest(MonoBoolean reply, MonoBoolean remember)
{
    ReplyToUserAuthorization(GetUserAuthorizationState(), reply != 0, remember != 0);
}

int Application_GetUserAuthorizationRequestMode_Internal()
{
    return GetUserAuthorizationState().requestedModes;
}

void UnhandledExceptionHandler_NativeUnhandledExceptionHandler(MonoObject* exception)
{
    LogScriptingException(exception, 0);
}

const InternalCallEntry kCalls[] = {
    InternalCall<&Application_Quit>("KavraEngine.Application::Quit"),
    InternalCall<&Application_CancelQuit>("KavraEngine.Application::CancelQuit"),
    InternalCall<&Application_CaptureScreenshot>("KavraEngine.Application::CaptureScreenshot"),
    InternalCall<&Application_RequestUserAuthorization>("KavraEngine.Application::RequestUserAuthorization"),
    InternalCall<&Application_HasUserAuthorization>("KavraEngine.Application::HasUserAuthorization"),
    InternalCall<&Application_ReplyToUserAuthorizationRequest>(
        "KavraEngine.Application::ReplyToUserAuthorizationRequest"),
    InternalCall<&Application_GetUserAuthorizationRequestMode_Internal>(
        "KavraEngine.Application::GetUserAuthorizationRequestMode_Internal"),
    InternalCall<&UnhandledExceptionHandler_NativeUnhandledExceptionHandler>(
        "KavraEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler"),
};
} // namespace

KAVRA_INTERNAL_CALL_TABLE(Application, kCalls);

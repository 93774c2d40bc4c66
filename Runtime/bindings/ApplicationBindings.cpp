// KavraEngine.Application and the unhandled-exception hook.
#include "Runtime/Mono/ScriptingExceptions.h"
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

void UnhandledExceptionHandler_NativeUnhandledExceptionHandler(MonoObject* exception)
{
    LogScriptingException(exception, 0);
}

const InternalCallEntry kCalls[] = {
    InternalCall<&Application_Quit>("KavraEngine.Application::Quit"),
    InternalCall<&Application_CancelQuit>("KavraEngine.Application::CancelQuit"),
    InternalCall<&Application_CaptureScreenshot>("KavraEngine.Application::CaptureScreenshot"),
    InternalCall<&UnhandledExceptionHandler_NativeUnhandledExceptionHandler>(
        "KavraEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler"),
};
} // namespace

KAVRA_INTERNAL_CALL_TABLE(Application, kCalls);

#pragma once
// The test host's test-only internal calls (KavraTestSupport.dll).
#include "Runtime/bindings/InternalCall.h"

class KavraAppController;

extern const InternalCallTable kTestSupportInternalCalls;

// The controller whose frames KavraTest.TestHost.RunFrames runs.
void SetTestHostController(KavraAppController* controller);
// Drops the log capture and listener the tests left behind.
void ResetTestSupport();

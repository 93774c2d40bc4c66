#pragma once
// Tests that need OpenGL ES make the headless context through the platform
// layer and fill the capabilities for the API they test.

// Makes a context of the API (2 or 3) current, filling the capabilities and
// entry points for it. Returns false when no context can be made.
bool MakeGLTestContext(int api);
// Drops the context (the next MakeGLTestContext makes a fresh one).
void DestroyGLTestContext();

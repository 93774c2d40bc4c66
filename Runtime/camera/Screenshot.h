#pragma once
// Screenshots asked for by scripts: the request is recorded, the frame is
// read back just before it is presented, and a writer thread encodes the
// PNG so the main thread never waits for the encoder or the disk.
#include <string>

// Records the request: the documents folder joined with the name. Absolute
// names and names with ".." components are refused with an error: scripts
// may write screenshots only inside the documents folder. The super size is
// clamped to 0..16; a later request replaces an earlier one.
void RequestScreenshot(const std::string& fileName, int superSize);
bool IsScreenshotPending();
const std::string& GetPendingScreenshotPath();
// Reads the current frame back and hands it to the writer thread.
void CaptureScreenshotNow();
void WaitForScreenshotWriter();
// Reads the whole back buffer (width x height) through the graphics device's
// read-back into RGBA32 rows, bottom row first: the frame as the device sees
// it, resolved when multisampled. False without a device or when it refuses.
bool ReadFrameThroughDevice(int width, int height, unsigned char* rgba);

// The folder that screenshot names are joined with; empty: the documents
// folder (the persistent data folder).
void SetScreenshotFolderForTests(const std::string& folder);
// The rectangle read back; by default the whole screen.
typedef void (*ScreenshotRectFn)(int& x, int& y, int& width, int& height);
void SetScreenshotRectFunction(ScreenshotRectFn function);

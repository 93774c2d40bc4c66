#pragma once
// Small shell services the engine calls.

// The one-time hardware statistics report. It is never sent from this
// player (no device data leaves the machine); the slot stays empty and the
// skip is recorded once.
void SendHardwareStatsOnce(void** requestSlot);
void ReleaseHardwareStatsRequest(void** requestSlot);
bool WasHardwareStatsReportSkipped();

// Hides the on-screen keyboard when shown (there is none on this platform).
void HideOnScreenKeyboard();

// Whether the screen may darken when idle.
bool GetScreenCanDarken();
void SetScreenCanDarken(bool canDarken);

// Stops the process at once with a failure status (an unhandled managed
// exception that the scripts asked to be fatal).
[[noreturn]] void AbortOnUnhandledException();

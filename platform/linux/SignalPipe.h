#pragma once
// SIGTERM and SIGINT through a self-pipe: the handler only writes the signal
// number into a pipe; the main loop reads it and does the work. No other
// signal is touched (the scripting runtime uses SIGPWR and SIGXCPU).

// Installs the handlers once; false when the pipe cannot be made.
bool InstallSignalPipe();
// The pipe's read end, for poll(); -1 before installation.
int GetSignalPipeFd();
// The last signal received since the previous call, or 0.
int TakePendingSignal();

// From now on the process ends at most `seconds` after the first SIGTERM or
// SIGINT, by that signal's default action, whether or not the main loop took
// it: a frame or a shutdown that runs long cannot keep the signal from ending
// the process. Set once, before any signal is expected; needs the pipe.
bool SetSignalDeadline(double seconds);

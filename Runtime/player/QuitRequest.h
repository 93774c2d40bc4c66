#pragma once
// A quit request, as scripts and the shell make it: the input manager's quit
// flag is set, every active game object gets OnApplicationQuit, and video,
// networking, the cursor and background loading are stopped. A cancel in
// the same frame, before the frame ends, keeps the player running.
void PlayerRequestQuit();
// The input manager's quit flag (false while it does not exist).
bool IsPlayerQuitRequested();
void PlayerCancelQuit();

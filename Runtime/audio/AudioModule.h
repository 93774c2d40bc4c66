#pragma once
// The audio module: registers the audio classes, owns the audio manager and
// fills the player's audio interface (pause, fixed step, frame update).
void RegisterAudioClasses();
// Opens the mixer; without it every audio call returns quietly.
void InitializeAudioModule();
void CleanupAudioModule();

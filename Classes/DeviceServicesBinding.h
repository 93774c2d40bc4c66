#pragma once
// The engine's device services (Runtime/player/DeviceServices.h) over the
// Linux stand-ins of platform/linux: touches, sensors, device facts,
// preferences, the keyboard, movies, notifications, ads and Game Center.

// Installs them; MakePlayerEngineEntry calls it.
void InstallShellDeviceServices();
// The connected game controllers' names, as the shell polls them.
void SetShellJoystickNames(const char* const* names, int count);

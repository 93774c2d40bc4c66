#pragma once
// Connects the callbacks through which the graphics areas and the global
// managers reach what sits above them: shaders find the built-in resources
// and the colour space, GUI textures their shader, the device forwards
// plugin render events, and the managers reach the device, textures and the
// level-of-detail groups. Part of start-up; a second call changes nothing.
void InstallGraphicsPlayerHooks();

#pragma once
// Draws every pass and program variant of every loaded shader once, off
// screen in a degenerate triangle, so that the device compiles them now and
// not at their first real use. Prints the counts and the time it took.
void WarmupAllShaders();

struct ShaderWarmupCounts
{
    int shaders = 0;
    int combinations = 0;
};
// The counts of the last warm-up (tests).
ShaderWarmupCounts GetLastShaderWarmupCounts();

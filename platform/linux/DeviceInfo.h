#pragma once
// Facts about the machine that the engine asks the shell for.
#include <cstdint>

// Physical memory in MB, computed once; 0 when unknown.
int32_t GetPhysicalMemoryMB();
// Number of online processors, at least 1.
int32_t GetProcessorCount();
// Hardware generation code of the device model. This platform has no phone
// model table, so it answers 0 (unknown) unless a test sets another value.
int32_t GetDeviceGeneration();
void SetDeviceGenerationOverride(int32_t generation);
// True when the operating system's version is at least low and below high,
// compared numerically component by component ("4.10" > "4.9").
bool IsSystemVersionInRange(const char* low, const char* high);
// The version the comparison uses (the kernel release's leading numbers here);
// a test may override it.
const char* GetSystemVersion();
void SetSystemVersionOverride(const char* version);
// Compares two dotted version strings numerically: <0, 0, >0.
int CompareVersionStrings(const char* a, const char* b);

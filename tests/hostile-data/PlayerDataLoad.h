#pragma once
// One fuzz input: the bytes as a player's "mainData", loaded the way the
// player starts (the global managers into their slots, then the main data
// level through the persistent manager) and destroyed the way its shutdown
// does. Shared by the libFuzzer program, the seed-corpus test and the tests
// of damaged data. The player's classes are all registered, as the player
// registers them; there is no graphics device and no scripting runtime
// (script components read as missing scripts). Returns 0; must never crash,
// hang or leak.
#include <cstddef>
#include <cstdint>

int FuzzPlayerDataOneInput(const uint8_t* data, size_t size);

// The same load, telling whether the managers were accepted and the level
// was loaded, and how many game objects read from the file were alive before
// the shutdown.
bool LoadAndUnloadMainData(const uint8_t* data, size_t size, int* gameObjects = nullptr);

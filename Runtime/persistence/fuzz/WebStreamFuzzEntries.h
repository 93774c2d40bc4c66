#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: the bytes as a web stream file, its payload fed to the
// matching memory stream in pieces whose sizes come from the input's last
// byte, with tentative directory reads between pieces. Never crashes.
int FuzzWebStreamOneInput(const uint8_t* data, size_t size);

// One fuzz input: the bytes as an uncompressed asset bundle file, its header
// and directory read and its names put through the acceptance rules.
int FuzzAssetBundleFileOneInput(const uint8_t* data, size_t size);

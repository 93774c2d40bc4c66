// libFuzzer program: bytes loaded as a player's mainData through the
// persistent manager, then destroyed as at shutdown.
#include <cstddef>
#include <cstdint>

#include "tests/hostile-data/PlayerDataLoad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzPlayerDataOneInput(data, size);
}

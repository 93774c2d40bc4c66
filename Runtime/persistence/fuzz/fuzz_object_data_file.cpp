/*
 * Passes libFuzzer's inputs to the serialized file target.
 */
#include "Runtime/persistence/fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzObjectDataFileOneInput(data, size);
}

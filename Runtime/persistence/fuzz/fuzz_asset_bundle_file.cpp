/*
 * Passes libFuzzer's inputs to the asset bundle directory target.
 */
#include "Runtime/persistence/fuzz/WebStreamFuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzAssetBundleFileOneInput(data, size);
}

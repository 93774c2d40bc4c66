#pragma once
// Writes web stream files ("KavraWeb" with an LZMA payload, "KavraRaw" plain)
// from named files: for the build tools, tests, fuzz seeds and benchmarks.
#include <string_view>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/Types.h"

struct WebStreamSourceFile
{
    EngineString name;
    DynamicArray<UInt8> bytes;
};

// The decompressed payload: the directory, then each file's bytes.
DynamicArray<UInt8> BuildWebStreamPayload(const DynamicArray<WebStreamSourceFile>& files);
// LZMA in the standard 13-byte header form (props, 64-bit size). Empty on
// an encoder failure.
DynamicArray<UInt8> LzmaCompress(const DynamicArray<UInt8>& data, UInt32 dictionarySize = 1u << 23, int level = 5);
// A whole web stream file, format version 3, one level.
DynamicArray<UInt8> WriteKavraWebStream(const DynamicArray<WebStreamSourceFile>& files, bool compressed,
                                        std::string_view versionA = "3.x.x");
// The CRC the streams check: the files' bytes in directory order.
UInt32 ComputeWebStreamCRC(const DynamicArray<WebStreamSourceFile>& files);

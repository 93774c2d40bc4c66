#pragma once
// Writes web stream files ("KavraWeb" with an LZMA payload, "KavraRaw" plain)
// from named files: for the build tools, tests, fuzz seeds and benchmarks.
#include <string_view>
#include <vector>

#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/Types.h"

struct WebStreamSourceFile
{
    EngineString name;
    std::vector<UInt8> bytes;
};

// The decompressed payload: the directory, then each file's bytes.
std::vector<UInt8> BuildWebStreamPayload(const std::vector<WebStreamSourceFile>& files);
// LZMA in the standard 13-byte header form (props, 64-bit size). Empty on
// an encoder failure.
std::vector<UInt8> LzmaCompress(const std::vector<UInt8>& data, UInt32 dictionarySize = 1u << 23, int level = 5);
// A whole web stream file, format version 3, one level.
std::vector<UInt8> WriteKavraWebStream(const std::vector<WebStreamSourceFile>& files, bool compressed,
                                       std::string_view versionA = "3.x.x");
// The CRC the streams check: the files' bytes in directory order.
UInt32 ComputeWebStreamCRC(const std::vector<WebStreamSourceFile>& files);

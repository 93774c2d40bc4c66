#pragma once
// Random (version 4) UUIDs.
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/Types.h"

void CreateUUID(UInt8 out[16]);
// 32 lowercase hexadecimal digits.
EngineString UUIDToHexString(const UInt8 uuid[16]);
// Fills `count` bytes from the system's random source.
void GetRandomBytes(void* out, size_t count);

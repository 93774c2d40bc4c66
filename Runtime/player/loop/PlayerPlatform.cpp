/*
 * Holds one process-wide platform pointer that falls back to a do-nothing object, never to null.
 */
#include "Runtime/player/loop/PlayerPlatform.h"

namespace
{
PlayerPlatform g_StandIn;
PlayerPlatform* g_Platform = &g_StandIn;
} // namespace

void SetPlayerPlatform(PlayerPlatform* platform)
{
    g_Platform = platform ? platform : &g_StandIn;
}

PlayerPlatform& GetPlayerPlatform()
{
    return *g_Platform;
}

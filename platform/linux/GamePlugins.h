#pragma once
// The game's native plugin entries, as this platform provides them. There is
// no message sheet, store or bundle here: each entry records its call (a log
// line and the journal below) and takes the path of a device that cannot do
// what is asked. Scripts find the entries by name in the player.
#include "Runtime/foundation/StringUtils.h"

extern "C"
{
    void _SMSsend(const char* number, const char* text, int mode);
    void _Send();
    int _unpause();
    int _checkRotation();
    void _back();
    void _purchaseItem(const char* product, const char* user, const char* game);
    int _getProvider();
    const char* _getAgent();
}

// The calls made so far, one line each ("_Send()"), oldest first.
EngineString GamePluginJournal();
void ClearGamePluginJournal();
// The entries' addresses, for the shell's check that they are linked.
const void* const* GamePluginEntries(int& count);

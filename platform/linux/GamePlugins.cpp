#include "platform/linux/GamePlugins.h"

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Mutex.h"

#include <string>

namespace
{
Mutex g_PluginLock;
std::string g_PluginJournal;
std::string g_PluginAgent;
// 0 after a send starts, 1 once a sheet has finished; no sheet ever
// finishes here, since this platform cannot send text messages.
int g_PluginFinished = 0;

// A text the script did not give arrives as "nil", as on the device.
std::string PluginText(const char* text)
{
    return text != nullptr ? std::string(text) : std::string("nil");
}

void RecordPluginCall(const std::string& call)
{
    {
        Mutex::AutoLock lock(g_PluginLock);
        g_PluginJournal += call;
        g_PluginJournal += '\n';
    }
    LogString(EngineString("Game plugin: ") + call);
}
} // namespace

extern "C"
{
    void _SMSsend(const char* number, const char* text, int mode)
    {
        RecordPluginCall("_SMSsend(\"" + PluginText(number) + "\", \"" + PluginText(text) + "\", " +
                         std::to_string(mode) + ")");
        Mutex::AutoLock lock(g_PluginLock);
        g_PluginFinished = 0;
    }

    // The device cannot send text messages: no sheet is presented.
    void _Send()
    {
        RecordPluginCall("_Send()");
    }

    int _unpause()
    {
        Mutex::AutoLock lock(g_PluginLock);
        return g_PluginFinished;
    }

    // No orientation sensor: "any other orientation".
    int _checkRotation()
    {
        return 0;
    }

    void _back()
    {
        RecordPluginCall("_back()");
    }

    // There is no store: the purchase is recorded and goes no further.
    void _purchaseItem(const char* product, const char* user, const char* game)
    {
        RecordPluginCall("_purchaseItem(\"" + PluginText(product) + "\", \"" + PluginText(user) + "\", \"" +
                         PluginText(game) + "\")");
    }

    // No bundle resources: the values of a missing "provider" and "agent".
    int _getProvider()
    {
        RecordPluginCall("_getProvider()");
        return 0;
    }

    const char* _getAgent()
    {
        RecordPluginCall("_getAgent()");
        Mutex::AutoLock lock(g_PluginLock);
        g_PluginAgent = "0";
        return g_PluginAgent.c_str();
    }
}

EngineString GamePluginJournal()
{
    Mutex::AutoLock lock(g_PluginLock);
    return EngineString(g_PluginJournal);
}

void ClearGamePluginJournal()
{
    Mutex::AutoLock lock(g_PluginLock);
    g_PluginJournal.clear();
}

const void* const* GamePluginEntries(int& count)
{
    static const void* const entries[] = {
        (const void*)&_SMSsend, (const void*)&_unpause,      (const void*)&_checkRotation, (const void*)&_back,
        (const void*)&_Send,    (const void*)&_purchaseItem, (const void*)&_getProvider,   (const void*)&_getAgent,
    };
    count = int(sizeof(entries) / sizeof(entries[0]));
    return entries;
}

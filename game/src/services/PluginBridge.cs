// The native plugin entries of the application shell: the SMS sheet, the
// store, and two values of the application bundle. Each wrapper calls its
// entry only where the platform has it; tests put scripted entries in place.
using System;
using System.Runtime.InteropServices;
using KavraEngine;

public interface PluginEntries
{
    void SMSsend(string number, string text, int mode);
    int Unpause();
    int CheckRotation();
    void Back();
    void Send();
    void PurchaseItem(string product, string user, string game);
    int GetProvider();
    string GetAgent();
}

// The entries the player exports by name.
public class NativePluginEntries : PluginEntries
{
    [DllImport("__Internal")] static extern void _SMSsend(string number, string text, int mode);
    [DllImport("__Internal")] static extern int _unpause();
    [DllImport("__Internal")] static extern int _checkRotation();
    [DllImport("__Internal")] static extern void _back();
    [DllImport("__Internal")] static extern void _Send();
    [DllImport("__Internal")] static extern void _purchaseItem(string product, string user, string game);
    [DllImport("__Internal")] static extern int _getProvider();
    // The text stays the plugin's: read, never freed here.
    [DllImport("__Internal")] static extern IntPtr _getAgent();

    public void SMSsend(string number, string text, int mode) { _SMSsend(number, text, mode); }
    public int Unpause() { return _unpause(); }
    public int CheckRotation() { return _checkRotation(); }
    public void Back() { _back(); }
    public void Send() { _Send(); }
    public void PurchaseItem(string product, string user, string game) { _purchaseItem(product, user, game); }
    public int GetProvider() { return _getProvider(); }

    public string GetAgent()
    {
        IntPtr text = _getAgent();
        return text == IntPtr.Zero ? null : Marshal.PtrToStringAnsi(text);
    }
}

public static class iOSPlugins
{
    // The agent text where the bundle has none to give.
    public const string DefaultAgentText = "0";
    // SMS-capable generations have this third character (the phones), and
    // systems before the in-app sheet one of these at position 10 ("iPhone OS
    // 3.1"): they open the sms: address instead.
    public const char PhoneGenerationMark = 'h';
    public const char OlderSystemMarkA = '2';
    public const char OlderSystemMarkB = '3';
    // A generation the sheet may serve on a small screen (a simulator).
    public const string UnknownGeneration = "Unknown";
    public const double LargeScreenPixels = 786432;
    const int EditorPlatform = 0;
    const int DevicePlatform = 8;

    public static PluginEntries entries = new NativePluginEntries();
    public static string generationText;
    public static string systemText;

    static bool HasPlugins()
    {
        return (int)Application.platform != EditorPlatform;
    }

    public static void SMSsend(string number, string text, int mode)
    {
        if (HasPlugins())
            entries.SMSsend(number, text, mode);
    }

    public static int Unpause()
    {
        return HasPlugins() ? entries.Unpause() : 0;
    }

    public static int CheckRotation()
    {
        return HasPlugins() ? entries.CheckRotation() : 0;
    }

    public static void Back()
    {
        if (HasPlugins())
            entries.Back();
    }

    public static void Send()
    {
        if (HasPlugins())
            entries.Send();
    }

    public static void PurchaseItem(string product, string user, string game)
    {
        if (HasPlugins())
            entries.PurchaseItem(product, user, game);
    }

    public static int GetProvider()
    {
        return (int)Application.platform == DevicePlatform ? entries.GetProvider() : 0;
    }

    public static string GetAgent()
    {
        if ((int)Application.platform != DevicePlatform)
            return DefaultAgentText;
        return entries.GetAgent() ?? DefaultAgentText;
    }

    // -1 when the device cannot send an SMS, else the mode for SMSsend: 0 the
    // compose sheet, 1 the sms: address.
    public static int SmsCapability()
    {
        generationText = iPhoneSettings.generation.ToString();
        systemText = SystemInfo.operatingSystem;
        return SmsCapabilityOf(generationText, systemText, ScreenScale.designWidth, ScreenScale.designHeight);
    }

    // Texts too short for the positions read give -1, never an error.
    public static int SmsCapabilityOf(string generation, string system, double width, double height)
    {
        if (generation == null)
            return -1;
        if (generation.Length > 6 && generation[2] == PhoneGenerationMark)
        {
            if (system == null || system.Length <= 10)
                return -1;
            char mark = system[10];
            return mark == OlderSystemMarkA || mark == OlderSystemMarkB ? 1 : 0;
        }
        if (generation == UnknownGeneration && width * height < LargeScreenPixels)
            return 0;
        return -1;
    }
}

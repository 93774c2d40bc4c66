// The game's fixed configuration. This first form holds the server
// settings: the default server the game connects to when told to use it.
// A deployment (or a test) points the game elsewhere through the
// environment without a rebuild.
using System;
using System.Globalization;
using KavraEngine;

public class GameSetup
{
    public const string DefaultHostSetting = "127.0.0.1";
    public const int DefaultPortSetting = 19128;
    public const string HostVariable = "KAVRA_GAME_SERVER_HOST";
    public const string PortVariable = "KAVRA_GAME_SERVER_PORT";

    public static bool useDefaultServer;
    public static string defaultHost = HostSetting();
    public static int defaultPort = PortSetting();

    static string HostSetting()
    {
        string host = Environment.GetEnvironmentVariable(HostVariable);
        return string.IsNullOrEmpty(host) ? DefaultHostSetting : host;
    }

    // A port from the environment is used only when it is a port number.
    static int PortSetting()
    {
        string text = Environment.GetEnvironmentVariable(PortVariable);
        if (string.IsNullOrEmpty(text))
            return DefaultPortSetting;
        int port;
        if (int.TryParse(text, NumberStyles.None, CultureInfo.InvariantCulture, out port) && port > 0 && port <= 65535)
            return port;
        Debug.LogWarning("GameSetup: " + PortVariable + " is not a port number; using " + DefaultPortSetting + ".");
        return DefaultPortSetting;
    }
}

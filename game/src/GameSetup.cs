// The game's fixed configuration. This first form holds the server
// settings: the default server the game connects to when told to use it.
// A deployment (or a test) points the game elsewhere through the
// environment without a rebuild.
using System;
using System.Globalization;
using KavraEngine;

public partial class GameSetup
{
    public const string DefaultHostSetting = "127.0.0.1";
    public const int DefaultPortSetting = 19128;
    public const string HostVariable = "KAVRA_GAME_SERVER_HOST";
    public const string PortVariable = "KAVRA_GAME_SERVER_PORT";

    public static GameSetup instance;
    public static bool useDefaultServer;
    // The server tables by group, region and server, and the label of the
    // chosen kind of server; filled with the rest of the configuration.
    public static string[][][] serverHosts = new string[0][][];
    public static int[][][] serverPorts = new int[0][][];
    public static string[][][] serverNames = new string[0][][];
    public const string LabelA = "A", LabelB = "B", LabelC = "C";
    public static string serverLabel = "";
    // The online feature in use (3 rooms and tables, 8 catalogue, 9 world
    // map, 10 hub, 11 market, 12 runner).
    public static int gameState;
    // What the client tells the server of itself after connecting.
    public static sbyte providerCode = 1, channelCode = 1;
    public static string agentText = "kavra";
    // The local player: never none, replaced when the server sends the
    // player's data; and the account's own record.
    public static PlayerCharacter player = new PlayerCharacter();
    public static PlayerRecord playerRecord = new PlayerRecord();
    public static string defaultHost = HostSetting();
    public static int defaultPort = PortSetting();

    // The one instance, made by the host at start-up.
    public GameSetup()
    {
        instance = this;
    }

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

// The game's fixed configuration and the identity values decided at start-up:
// the server tables the canvas connects by, the platform's provider and
// agent, and two platform services (an SMS, a web address). The default
// server can be pointed elsewhere through the environment without a rebuild.
using System;
using System.Globalization;
using KavraEngine;

public partial class GameSetup
{
    public const string DefaultHostSetting = "127.0.0.1";
    public const int DefaultPortSetting = 19128;
    public const string HostVariable = "KAVRA_GAME_SERVER_HOST";
    public const string PortVariable = "KAVRA_GAME_SERVER_PORT";

    public const string LabelA = "A", LabelB = "B", LabelC = "C";
    // Deployment settings: the first region's hosts and the port table.
    public static readonly string[] RegionOneHosts = {
        "eu1.game.kavra.net", "eu2.game.kavra.net", "eu3.game.kavra.net", "eu4.game.kavra.net",
        "eu5.game.kavra.net", "eu6.game.kavra.net", "eu7.game.kavra.net",
    };
    public static readonly int[] RegionOnePorts = { 19128, 19128, 19128, 19128, 19128, 19128, 19128, 19128 };
    public const string HostD = "as1.game.kavra.net", HostE = "as2.game.kavra.net";
    public const string DefaultAgentText = "0";
    // A message holding this marker is sent as its first six characters.
    public const string ShortMessageMarker = "#SHORT";
    public const string OpenUrlPrefix = "GameSetup: opening ";
    public const sbyte DefaultChannelCode = 11;

    public static string serverLabel = LabelC;
    // The game's identifier the store purchase carries (a setting).
    public static string gameId = Environment.GetEnvironmentVariable("KAVRA_GAME_ID") ?? "kavra";
    public static bool useDefaultServer;
    public static string defaultHost = HostSetting();
    public static int defaultPort = PortSetting();
    // The server tables by group, region and server.
    public static string[][][] serverHosts = {
        new[] { RegionOneHosts, new[] { HostD, HostE, HostE } },
        new[] { new[] { defaultHost } },
    };
    public static int[][][] serverPorts = {
        new[] { RegionOnePorts, new[] { 19128, 19128, 18128 } },
        new[] { new[] { defaultPort } },
    };
    public static string[][][] serverNames = TextTables.BuildServerNames();
    // The server list's web addresses per language, two each (HTTPS; the
    // setting below replaces them, e.g. with a local list in tests).
    public static string[][] serverListAddresses = {
        new[] { "https://list.kavra.net/servers-1.txt", "https://list2.kavra.net/servers-1.txt" },
        new[] { "https://list.kavra.net/servers-2.txt", "https://list2.kavra.net/servers-2.txt" },
    };
    public const string ServerListVariable = "KAVRA_GAME_SERVER_LIST";

    public static bool HasServer(int language, int group, int server)
    {
        return language >= 0 && language < serverHosts.Length && serverHosts[language] != null &&
               group >= 0 && group < serverHosts[language].Length && serverHosts[language][group] != null &&
               server >= 0 && server < serverHosts[language][group].Length && language < serverPorts.Length &&
               serverPorts[language] != null && group < serverPorts[language].Length &&
               server < serverPorts[language][group].Length && language < serverNames.Length &&
               serverNames[language] != null && group < serverNames[language].Length &&
               server + 1 < serverNames[language][group].Length;
    }

    // The list addresses of a language; the setting, when given, first.
    public static string[] ServerListAddresses(int language)
    {
        string setting = Environment.GetEnvironmentVariable(ServerListVariable);
        string[] own = language >= 0 && language < serverListAddresses.Length ? serverListAddresses[language] : new string[0];
        if (string.IsNullOrEmpty(setting))
            return own;
        var all = new string[own.Length + 1];
        all[0] = setting;
        own.CopyTo(all, 1);
        return all;
    }
    // The online feature in use (3 rooms and tables, 8 catalogue, 9 world
    // map, 10 hub, 11 market, 12 runner).
    public static int gameState = 8;
    // What the client tells the server of itself after connecting: the
    // platform's provider code and agent text, and the channel.
    public static sbyte providerCode;
    public static string agentText = DefaultAgentText;
    public static sbyte channelCode = DefaultChannelCode;
    public static GameSetup instance;
    // The local player: never none, replaced when the server sends the
    // player's data; and the account's own record.
    // The last list of the local player's items the server sent (reply -47).
    public static System.Collections.ArrayList sharedItems;
    public static PlayerCharacter player = new PlayerCharacter();
    public static PlayerRecord playerRecord = new PlayerRecord();

    // The one instance, made by the host at start-up.
    public GameSetup()
    {
        instance = this;
        providerCode = (sbyte)iOSPlugins.GetProvider();
        if (providerCode != 0)
            channelCode = 0;
        agentText = iOSPlugins.GetAgent();
        RuntimeUtil.Log("GameSetup: provider " + providerCode + ", channel " + channelCode);
        RuntimeUtil.Log("GameSetup: agent " + agentText);
    }

    // Sends an SMS and reports the outcome through the actions, or with a
    // message when an action is not given. Never raises for a failed send.
    public static void SendSms(string recipient, string message, ActionCallback sent, ActionCallback failed)
    {
        if (message != null && message.Contains(ShortMessageMarker))
            message = message.Substring(0, 6);
        int result = SmsSender.Send(message, recipient);
        ActionCallback outcome = result == -1 ? failed : sent;
        if (outcome != null)
            outcome.Run();
        else
            GameCanvas.ShowMessage(TextTables.Get(result == -1 ? TextTables.SmsFailed : TextTables.SmsSent));
    }

    public static void OpenUrl(string address)
    {
        RuntimeUtil.Log(OpenUrlPrefix + address);
        Application.OpenURL(address);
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

// Closes the waiting popup.
public class CloseWaitingAction : ActionCallback
{
    public void Run()
    {
        GameCanvas.EndWaiting();
    }
}

// The send side of the base protocol: login and registration, the client's
// description after connecting, feature switching, map and catalogue
// requests and the requests of most screens. Each operation builds one
// message and appends it to the connection's outgoing list; answers come
// back through the dispatcher.
using System;
using System.Globalization;
using KavraEngine;

public class RequestService
{
    public const string LogPrefix = "RequestService: ";
    // The client description's fixed texts and numbers.
    public const string ClientText = "kavra-game";
    public const string ClientIdentifier = "kavra-game-client";
    public const int ClientVersion = 10000;

    static RequestService singleton;

    public static RequestService GetInstance()
    {
        if (singleton == null)
            singleton = new RequestService();
        return singleton;
    }

    public void Send(Message message)
    {
        ServerConnection.GetInstance().SendMessage(message);
    }

    // Builds and sends one request; a failure while building is logged and
    // the request is dropped.
    void Request(int command, Action<ByteWriter> fields)
    {
        try
        {
            var message = new Message((sbyte)command);
            fields(message.GetWriter());
            Send(message);
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
        }
    }

    void Empty(int command)
    {
        Send(new Message((sbyte)command));
    }

    static void Waiting()
    {
        GameCanvas.ShowWaitingDefault();
    }

    static void Log(string text)
    {
        RuntimeUtil.Log(LogPrefix + text);
    }

    static string Number(int value)
    {
        return value.ToString(CultureInfo.InvariantCulture);
    }

    // After starting to connect: the feature, the client description, the
    // agent text and the device.
    public void SendClientHello()
    {
        Request(-1, w => w.Write(GameSetup.gameState));
        var description = new Message((sbyte)-17);
        try
        {
            ByteWriter w = description.GetWriter();
            w.WriteByte(GameSetup.providerCode);
            w.WriteInt(ClientVersion);
            w.WriteUTF(ClientText);
            w.WriteInt(ClientVersion);
            w.WriteInt(GameCanvas.canvasWidth);
            w.WriteInt(GameCanvas.viewHeight);
            w.WriteBoolean(true);
            w.WriteByte((sbyte)(ViewRoot.Scale - 1));
            w.WriteUTF(ClientIdentifier);
        }
        catch (Exception e)
        {
            // Sent with the fields written so far.
            RuntimeUtil.LogException(e);
        }
        Send(description);
        Request(-79, w => w.WriteUTF(GameSetup.agentText));
        Request(-86, w => {
            w.Write(2);
            w.WriteByte(GameSetup.channelCode);
            w.WriteUTF(SystemInfo.deviceUniqueIdentifier ?? "");
        });
    }

    public void RequestMinus107(sbyte b, short s) { Request(-107, w => { w.WriteByte(b); w.WriteShort(s); }); }
    public void RequestMinus106(int index) { Request(-106, w => w.Write(index)); }
    public void RequestMinus105() { Empty(-105); }
    public void RequestMinus102(int value) { Request(-102, w => w.WriteInt(value)); }

    public void RequestMinus99(int value)
    {
        Request(-99, w => {
            Waiting();
            w.Write(value);
        });
    }

    public void RequestMinus98(short imageId) { Request(-98, w => w.WriteShort(imageId)); }
    public void RequestMinus97(short kindId) { Request(-97, w => w.WriteShort(kindId)); }
    public void RequestMinus96() { Empty(-96); }

    public void RequestMinus95(short value)
    {
        Request(-95, w => {
            w.WriteByte(MapScreen.regionChoice);
            w.WriteByte(MapScreen.regionSpotKind);
            w.WriteShort(value);
        });
    }

    public void RequestMinus94(sbyte tileImageId) { Request(-94, w => w.WriteByte(tileImageId)); }
    public void RequestMinus93(sbyte choice, sbyte spotKind) { Request(-93, w => { w.WriteByte(choice); w.WriteByte(spotKind); }); }

    // -1 is sent as an empty payload.
    public void RequestMinus92(sbyte value)
    {
        Request(-92, w => {
            if (value != -1)
                w.WriteByte(value);
        });
    }

    public void RequestMinus91(string text) { Request(-91, w => w.WriteUTF(text)); }

    public void RequestMinus90(int value)
    {
        Request(-90, w => {
            Log("result answer " + Number(value) + ".");
            w.Write(value);
        });
    }

    public void RequestMinus89(sbyte b, short s1, short s2)
    {
        Request(-89, w => {
            w.WriteByte(b);
            w.WriteShort(s1);
            w.WriteShort(s2);
        });
    }

    // Takes the text first and writes the byte first.
    public void RequestMinus88(string text, sbyte b)
    {
        Request(-88, w => {
            w.WriteByte(b);
            w.WriteUTF(text);
        });
    }

    public void RequestMinus88Pair(string first, string second)
    {
        Request(-88, w => {
            w.Write(1);
            w.WriteUTF(first);
            w.WriteUTF(second);
        });
    }

    public void RequestMinus87() { Empty(-87); }
    public void RequestMinus83(short s, int i) { Request(-83, w => { w.WriteShort(s); w.WriteInt(i); }); }

    public void RequestMinus81(int i, sbyte b1, short s, sbyte b2)
    {
        Request(-81, w => {
            w.WriteInt(i);
            w.WriteByte(b1);
            w.WriteShort(s);
            w.WriteByte(b2);
        });
    }

    public void RequestMinus72(int i, string text) { Request(-72, w => { w.WriteInt(i); w.WriteUTF(text); }); }
    public void RequestMinus64(short a, short b) { Request(-64, w => { w.WriteShort(a); w.WriteShort(b); }); }
    public void RequestMinus62(string a, string b) { Request(-62, w => { w.WriteUTF(a); w.WriteUTF(b); }); }
    public void RequestMinus61(int i) { Request(-61, w => w.WriteInt(i)); }
    public void RequestMinus68(sbyte b, int id) { Request(-68, w => { w.WriteByte(b); w.WriteInt(id); }); }
    public void Request58(int playerId, short entryId, sbyte option)
    {
        Request(58, w => {
            w.WriteInt(playerId);
            w.WriteShort(entryId);
            w.WriteByte(option);
        });
    }
    public void RequestMinus24(short entryId, sbyte option) { Request(-24, w => { w.WriteShort(entryId); w.WriteByte(option); }); }
    public void RequestMinus19(int id, bool accept) { Request(-19, w => { w.WriteInt(id); w.WriteBoolean(accept); }); }
    public void RequestMinus38(short id) { Request(-38, w => w.WriteShort(id)); }
    public void RequestMinus78(int value, sbyte kind, short extra)
    {
        Request(-78, w => {
            w.WriteInt(value);
            w.WriteByte(kind);
            w.WriteShort(extra);
        });
    }

    public void RequestMinus60(int id, sbyte kind, string text)
    {
        Request(-60, w => {
            w.WriteInt(id);
            w.WriteByte(kind);
            w.WriteUTF(text);
        });
    }

    public void RequestMinus59(int id, sbyte kind, sbyte index)
    {
        Request(-59, w => {
            w.WriteInt(id);
            w.WriteByte(kind);
            w.WriteByte(index);
        });
    }

    public void RequestMinus58(sbyte b) { Request(-58, w => w.WriteByte(b)); }

    public void RequestMinus56(string a, string b, string c)
    {
        Request(-56, w => {
            w.WriteUTF(a);
            w.WriteUTF(b);
            w.WriteUTF(c);
        });
    }

    // No text is sent as an empty text.
    public void RequestMinus55(sbyte b, string text)
    {
        Request(-55, w => {
            w.WriteByte(b);
            w.WriteUTF(text ?? "");
        });
    }

    public void RequestMinus53(int value) { Request(-53, w => w.Write(value)); }
    public void RequestMinus52(int serverNumber) { Request(-52, w => w.WriteInt(serverNumber)); }
    public void RequestMinus49(int value) { Request(-49, w => w.Write(value)); }
    public void RequestMinus48(short s, sbyte b) { Request(-48, w => { w.WriteShort(s); w.WriteByte(b); }); }
    public void RequestMinus47(int i) { Request(-47, w => w.WriteInt(i)); }

    public void RequestMinus36(short s, sbyte b)
    {
        Request(-36, w => {
            Log("item " + Number(s) + ", " + Number(b) + ".");
            w.WriteShort(s);
            w.WriteByte(b);
        });
    }

    // The player's gender byte and item ids.
    public void RequestMinus35()
    {
        Request(-35, w => {
            PlayerCharacter player = GameSetup.player;
            ListWrapper items = player.items ?? new ListWrapper();
            w.WriteByte(player.Gender);
            w.Write(items.Size());
            for (int i = 0; i < items.Size(); i++)
                w.WriteShort(((ItemEntry)items.ElementAt(i)).id);
        });
    }

    public void RequestMinus25(string first, string second, string third)
    {
        Request(-25, w => {
            Log("registration of " + first + ".");
            w.WriteUTF(first);
            w.WriteUTF(second);
            w.WriteUTF(third);
            w.Write(0);
        });
    }

    public void RequestMinus23() { Empty(-23); }
    public void RequestMinus20(int i) { Request(-20, w => w.WriteInt(i)); }

    public void RequestMinus12()
    {
        Log("quick login.");
        Empty(-12);
    }

    public void RequestMinus6(int i, string text)
    {
        Request(-6, w => {
            Log("request " + Number(i) + ": " + text);
            w.WriteInt(i);
            w.WriteUTF(text);
        });
    }

    // The login: the one frame that carries the password. Only the name is
    // logged.
    public void RequestMinus2(string name, string password)
    {
        Request(-2, w => {
            Log("login of " + name + ".");
            w.WriteUTF(name);
            w.WriteUTF(password);
            w.WriteUTF(ClientIdentifier);
        });
    }

    public void RequestMinus1(int feature) { Request(-1, w => w.Write(feature)); }

    public void Request1()
    {
        Request(1, w => Waiting());
    }

    public void Request2(int value) { Request(2, w => w.Write(value)); }

    public void Request5(int value, int i)
    {
        Request(5, w => {
            Waiting();
            w.Write(value);
            w.WriteInt(i);
        });
    }

    public void Request8() { Empty(8); }
    public void Request9Text(string text) { Request(9, w => w.WriteUTF(text)); }

    public void Request18(sbyte a, sbyte b, string text)
    {
        Request(18, w => {
            w.WriteByte(a);
            w.WriteByte(b);
            w.WriteUTF(text);
        });
    }

    public void Request19(sbyte a, sbyte b, int i)
    {
        Request(19, w => {
            w.WriteByte(a);
            w.WriteByte(b);
            w.WriteInt(i);
        });
    }

    public void Request20(sbyte a, sbyte b) { Request(20, w => { w.WriteByte(a); w.WriteByte(b); }); }
    public void Request34(int playerId) { Request(34, w => w.WriteInt(playerId)); }
    public void Request61(int value) { Request(61, w => w.Write(value)); }
}

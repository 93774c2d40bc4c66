// Requests of the catalogue, the world and the room screens, and the
// feature handler of the catalogue's data replies.
using System;

public static class FeatureServiceA
{
    public static void Send(Message message)
    {
        ServerConnection.GetInstance().SendMessage(message);
    }

    static void Request(int command, Action<ByteWriter> fields)
    {
        FeatureRequest.Send(command, fields);
    }

    static void Empty(int command)
    {
        FeatureRequest.Empty(command);
    }

    static void Marker(ByteWriter w, MapDecoration marker)
    {
        w.WriteShort((short)marker.kind);
        w.WriteByte((sbyte)(marker.x / WorldController.TileSize));
        w.WriteByte((sbyte)(marker.y / WorldController.TileSize));
        w.WriteByte((sbyte)marker.number);
    }

    public static void RequestMinus11() { Empty(-11); }

    public static void RequestMinus14(short id)
    {
        Request(-14, w => w.WriteShort(id));
        try
        {
            GameCanvas.ShowWaiting(TextTables.waitingText);
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
        }
    }

    public static void RequestMinus15() { Empty(-15); }
    public static void RequestMinus16() { Empty(-16); }
    public static void RequestMinus37() { Empty(-37); }
    public static void RequestMinus40() { Empty(-40); }
    public static void RequestMinus41() { Empty(-41); }

    // Only while the world or its second map runs.
    public static void Request57(int value)
    {
        if (GameSetup.gameState == 9 || GameSetup.gameState == 11)
            Request(57, w => w.WriteByte((sbyte)value));
    }

    public static void RequestMinus24(short a, sbyte b) { Request(-24, w => { w.WriteShort(a); w.WriteByte(b); }); }
    public static void RequestMinus43() { Empty(-43); }

    public static void RequestMinus46(short a, int[] values)
    {
        Request(-46, w => {
            w.WriteShort(a);
            w.WriteShort((short)values.Length);
            foreach (int v in values)
                w.WriteByte((sbyte)v);
            w.WriteShort(0);
        });
    }

    public static void RequestMinus74(MapDecoration marker) { Request(-74, w => Marker(w, marker)); }
    public static void RequestMinus66(MapDecoration marker) { Request(-66, w => Marker(w, marker)); }

    public static void RequestMinus65(int id)
    {
        Request(-65, w => {
            GameCanvas.ShowWaitingDefault();
            w.WriteInt(id);
        });
    }

    public static void RequestMinus67(int value) { Request(-67, w => w.WriteByte((sbyte)value)); }
    public static void RequestMinus69(int id) { Request(-69, w => w.WriteInt(id)); }
    public static void RequestMinus70(int id) { Request(-70, w => w.WriteInt(id)); }

    public static void RequestMinus71(short s, sbyte b1, sbyte b2, sbyte b3, sbyte b4, sbyte b5)
    {
        Request(-71, w => {
            w.WriteShort(s);
            foreach (sbyte b in new[] { b1, b2, b3, b4, b5 })
                w.WriteByte(b);
        });
    }

    public static void RequestMinus73() { Empty(-73); }

    public static void RequestMinus75(string text, int value, sbyte kind)
    {
        Request(-75, w => {
            w.WriteByte(kind);
            w.WriteUTF(text);
            if (kind == 1)
                w.WriteInt(value);
        });
    }

    public static void RequestMinus76(string text) { Request(-76, w => w.WriteUTF(text)); }
    public static void RequestMinus80(short id) { Request(-80, w => w.WriteShort(id)); }
    public static void RequestMinus84(sbyte value) { Request(-84, w => w.WriteByte(value)); }
    public static void RequestMinus104(int id) { Request(-104, w => w.WriteInt(id)); }

    // The start step of the dice table game (game 22 of the room handler).
    public static void StartTableGame()
    {
        ExtendedViewBase.SeatCount = 5;
        TableListScreen.CurrentGameKind = TableListScreen.GameKind2;
        RoomListScreen.SetGameTitle(GameSelectScreen.LandscapeMode || GameCanvas.variant == 0 ? 3 : 1,
                                       DiceTableScreen.GetInstance());
        RoomHandler.GetInstance().gameHandler = TableGameHandler.GetInstance();
    }
}

// The catalogue's data replies: the index, one image, and the five tables.
public class CatalogueHandler : FeatureHandler
{
    static readonly CatalogueHandler singleton = new CatalogueHandler();

    public static void Install()
    {
        MessageDispatcher.GetInstance().featureHandler = singleton;
    }

    public void Handle(Message message)
    {
        try
        {
            var r = new PayloadReader(message.reader);
            switch (message.command)
            {
            case -11: Index(r); break;
            case -14: CatalogueManagerA.OnImageEntry(ReadImageEntry(r)); break;
            case -15: CatalogueManagerA.OnImageFrames(r.Rest()); break;
            case -16: CatalogueManagerA.OnTemplates(r.Rest()); break;
            case -37: CatalogueManagerA.OnTextEntries(r.Rest()); break;
            case -40: CatalogueManagerA.OnObjectDefs(r.Rest()); break;
            case -41: CatalogueManagerA.OnPlacements(r.Rest()); break;
            }
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
        }
    }

    static void Index(PayloadReader r)
    {
        var list = new ListWrapper();
        ReadImageRun(r, list);
        short frames = r.Short(), templates = r.Short(), texts = r.Short(), areas = r.Short(), markers = r.Short();
        ReadImageRun(r, list);
        int count = r.Int();
        (GameCanvas.catalogue ?? new CatalogueManagerA()).Synchronise(list, frames, templates, texts, areas, markers,
                                                                      count);
    }

    static void ReadImageRun(PayloadReader r, ListWrapper into)
    {
        int n = r.Count(r.Byte(), 4);
        for (int i = 0; i < n; i++)
        {
            short id = r.Short();
            into.AddElement(new ImageEntry(id, r.Short()));
        }
    }

    public static ImageEntry ReadImageEntry(PayloadReader r)
    {
        var entry = new ImageEntry();
        entry.id = r.Short();
        entry.version = r.Short();
        entry.data = r.Blob((ushort)r.Short());
        entry.baseId = r.Remaining >= 2 ? r.Short() : (short)-1;
        return entry;
    }
}

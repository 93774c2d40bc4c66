// Requests of the hub: the second catalogue's synchronisation, the hub data
// and the hub's actions; their replies reach the hub handler.
using System;

public static class FeatureServiceC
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

    static void IdAndByte(int command, int id, int a)
    {
        Request(command, w => {
            w.WriteInt(id);
            w.WriteByte((sbyte)a);
        });
    }

    // The kind, and the choice only when the kind is 1.
    static void KindAndChoice(int command, int kind, int choice)
    {
        Request(command, w => {
            w.WriteByte((sbyte)kind);
            if ((sbyte)kind == 1)
                w.WriteByte((sbyte)choice);
        });
    }

    // Queued first, so the popup is up while the reply is on its way.
    static void WithCatalogueWaiting(Action request)
    {
        request();
        GameCanvas.ShowWaiting(TextTables.hubCatalogueWaitingText);
    }

    public static void RequestHubCatalogue() { Empty(51); }

    public static void RequestCatalogueImage(short id)
    {
        WithCatalogueWaiting(() => Request(54, w => w.WriteShort(id)));
    }

    public static void RequestCatalogueFrames() { WithCatalogueWaiting(() => Empty(55)); }
    public static void RequestCatalogueTables() { WithCatalogueWaiting(() => Empty(56)); }
    public static void RequestHub() { Empty(60); }
    public static void Request61(int id) { Request(61, w => w.WriteInt(id)); }

    public static void Request62(short id, sbyte a, sbyte b)
    {
        Request(62, w => {
            w.WriteShort(id);
            w.WriteByte(a);
            w.WriteByte(b);
        });
        GameCanvas.EndWaiting();
    }

    public static void Request63(short id) { Request(63, w => w.WriteShort(id)); }

    public static void Request64(int id, sbyte a, sbyte b)
    {
        Request(64, w => {
            w.WriteInt(id);
            w.WriteByte(a);
            w.WriteByte(b);
        });
    }

    public static void Request65(int id, sbyte a, short value)
    {
        Request(65, w => {
            w.WriteInt(id);
            w.WriteByte(a);
            w.WriteShort(value);
        });
    }

    public static void Request66(int id, sbyte a) { IdAndByte(66, id, a); }
    public static void Request69(int id) { Request(69, w => w.WriteInt(id)); }
    public static void Request70(int id, sbyte a) { IdAndByte(70, id, a); }

    // Ends the waiting state and clears the current command list before the
    // message is built, so a failed build still leaves the screen usable.
    public static void Request71(TextEntry entry, sbyte a)
    {
        HubScreen.currentCommands = null;
        GameCanvas.EndWaiting();
        Request(71, w => {
            w.WriteByte((sbyte)entry.id);
            w.WriteByte(a);
        });
    }

    public static void Request72(int id, sbyte a) { IdAndByte(72, id, a); }
    public static void Request73(int id, sbyte a) { IdAndByte(73, id, a); }
    public static void Request74(int id, sbyte a) { IdAndByte(74, id, a); }
    public static void Request75(int id, sbyte a) { IdAndByte(75, id, a); }
    public static void RequestOfferAnswerA(int kind, int choice) { KindAndChoice(80, kind, choice); }
    public static void RequestOfferAnswerB(int kind, int choice) { KindAndChoice(81, kind, choice); }
    public static void Request82(short id) { Request(82, w => w.WriteShort(id)); }
    public static void Request83() { Empty(83); }
    public static void Request84(int a) { Request(84, w => w.WriteByte((sbyte)a)); }
    public static void Request85() { Empty(85); }
    public static void Request86(int a) { Request(86, w => w.WriteByte((sbyte)a)); }
    public static void Request87() { Empty(87); }
    public static void Request90(int kind, int choice) { KindAndChoice(90, kind, choice); }

    public static void Request91(short id)
    {
        GameCanvas.ShowWaitingDefault();
        Request(91, w => w.WriteShort(id));
    }

    public static void Request92() { Empty(92); }
    public static void Request93(int a) { Request(93, w => w.WriteByte((sbyte)a)); }
    public static void Request94(int kind, int choice) { KindAndChoice(94, kind, choice); }
    public static void Request95() { Empty(95); }
    public static void Request96(int a) { Request(96, w => w.WriteByte((sbyte)a)); }
    public static void Request97() { Empty(97); }
    public static void Request98() { Empty(98); }
}

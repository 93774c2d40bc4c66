// Stand-ins for the runtime services the host and the canvas call, until
// each is built: every member records its call.

public static class RecordStore
{
    public static sbyte[] LoadRecord(string name)
    {
        CallJournal.Record("RecordStore.LoadRecord", name);
        return null;
    }

    public static void Pump() {}
}

public static class KeyboardInput
{
    public static bool tracking;
    public static void Poll() {}
    public static void DeactivateKeyboard() { CallJournal.Record("KeyboardInput.DeactivateKeyboard"); }
}

public static class AudioChannels
{
    public static void Pump() {}
}

public static class SmsSender
{
    public static void Pump() {}
}

public static class SoundBank
{
    public static bool fadingOut, fadingIn;
    public static float MusicVolume = 1f;
    public static void Init() { CallJournal.Record("SoundBank.Init"); }
    public static void StopMusic() { CallJournal.Record("SoundBank.StopMusic"); }
}

public class MessageDispatcher : ConnectionListener
{
    static MessageDispatcher singleton;
    public static MessageDispatcher GetInstance() { return singleton ?? (singleton = new MessageDispatcher()); }
    public void OnMessage(Message message) { CallJournal.Record("MessageDispatcher.OnMessage"); }
    public void OnConnectFailed() { CallJournal.Record("MessageDispatcher.OnConnectFailed"); }
    public void OnConnectionClosed() { CallJournal.Record("MessageDispatcher.OnConnectionClosed"); }
    public void OnConnected() { CallJournal.Record("MessageDispatcher.OnConnected"); }
}

public class RequestService
{
    static RequestService singleton;
    public static RequestService GetInstance() { return singleton ?? (singleton = new RequestService()); }
    public void SendFirstRequestAfterConnect() { CallJournal.Record("RequestService.SendFirstRequestAfterConnect"); }
}

public class TextTables
{
    public const int SessionExpired = 0;
    public static string okCaption = "OK", confirmCaption = "Yes", cancelCaption = "Cancel", closeCaption = "Close";
    public static string waitingText = "Please wait", unitWordA = " gold", unitWordB = " gems";
    public static string paymentQuestion = "Pay", twoPriceQuestion = "Pay with";
    public static string connectionTimeoutText = "The connection timed out.";

    public TextTables() { CallJournal.Record("TextTables.TextTables"); }

    public static string Get(int entry)
    {
        CallJournal.Record("TextTables.Get", entry);
        return "The session has ended.";
    }

    public static string ImageFolder(int scale) { return scale == 2 ? "images2/" : "images1/"; }
}

public class CatalogueManagerA
{
    public static void StartupLoad() { CallJournal.Record("CatalogueManagerA.StartupLoad"); }
    public void PeriodicStep() { CallJournal.Record("CatalogueManagerA.PeriodicStep"); }
}

public class WorldController
{
    public int CurrentTarget;
    public int MapWidth;
}

public class GridScroller
{
    public bool enabled;
    public void Settle() { CallJournal.Record("GridScroller.Settle"); }
    public void Update() { CallJournal.Record("GridScroller.Update"); }
}

public static class MapCamera
{
    public static float X, Y, TargetX, TargetY, MaxX, MaxY, FlingX, FlingY;
    public static int HoldA, HoldB;
    public static int TileSize = 16;
    public static void Update() {}
    public static void CenterOnTarget(int map) { CallJournal.Record("MapCamera.CenterOnTarget", map); }
}

public class MapPoint {}

public class Command
{
    public string caption;
    public int id;
    public ActionCallback action;
    public object listener;

    public Command(string caption, ActionCallback action)
    {
        this.caption = caption;
        this.action = action;
    }

    public Command(string caption, int id)
    {
        this.caption = caption;
        this.id = id;
    }

    public Command(string caption, int id, object listener)
    {
        this.caption = caption;
        this.id = id;
        this.listener = listener;
    }
}

public class CloseWaitingAction : ActionCallback
{
    public void Run() { CallJournal.Record("CloseWaitingAction.Run"); }
}

public class ConnectionTimeoutAction : ActionCallback
{
    public void Run() { CallJournal.Record("ConnectionTimeoutAction.Run"); }
}

public static class TextField
{
    public static bool suppressResize;
    public static TextFieldFocus Focus;
}

public class TextFieldFocus
{
    public bool keyboardAvoid;
}

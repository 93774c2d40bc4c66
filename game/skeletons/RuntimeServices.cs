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
    public static KavraEngine.TouchScreenKeyboard keyboard;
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

public class TextTables
{
    public const int SessionExpired = 0;
    public static string okCaption = "OK", confirmCaption = "Yes", cancelCaption = "Cancel", closeCaption = "Close";
    public static string waitingText = "Please wait", unitWordA = " gold", unitWordB = " gems";
    public static string paymentQuestion = "Pay", twoPriceQuestion = "Pay with";
    public static string connectionTimeoutText = "The connection timed out.";
    public static string regionPickCaption = "Go", profileLabelA = "unranked", profileLabelB = "rank";
    public static string[] cardLabels = { "Name: ", "Score: ", "Wins", "Losses", "Draws", "Friends" };
    public static string connectFailedText = "The server cannot be reached.";
    public static string connectFailedAgainText = "The server still cannot be reached.";
    public static string retryCaption = "Retry", backCaption = "Back", openLinkCaption = "Open", laterCaption = "Later";
    public static string smsSentText = "The message was sent.", smsFailedText = "The message could not be sent.";
    public static string sessionEndedText = "The connection to the server ended.";
    public static void ApplyServerStyle() { CallJournal.Record("TextTables.ApplyServerStyle"); }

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

    // The two image caches (GetImage's and GetImageMain's), the templates
    // received one by one, the effect definitions and the place list.
    public static KeyedTable images = new KeyedTable(), imagesMain = new KeyedTable();
    public static KeyedTable remoteTemplates = new KeyedTable();
    public static ListWrapper effects = new ListWrapper();
    public static ListWrapper places;
    public static KeyedTable featureImages;
    // -1 while the catalogue still has to be asked for.
    public static int pendingCount = -1;

    public static EffectDefinition FindEffect(int id)
    {
        for (int i = 0; i < effects.Size(); i++)
            if (((EffectDefinition)effects.ElementAt(i)).id == id)
                return (EffectDefinition)effects.ElementAt(i);
        return null;
    }

    // Stands in for the template parser: the first short is the template's id.
    public static ListWrapper ParseTemplates(sbyte[] bytes, bool single)
    {
        CallJournal.Record("CatalogueManagerA.ParseTemplates", bytes, single);
        var list = new ListWrapper();
        var template = new ObjectTemplate();
        if (bytes.Length >= 2)
            template.id = (short)(((bytes[0] & 0xFF) << 8) | (bytes[1] & 0xFF));
        list.AddElement(template);
        return list;
    }

    public static void ResetStatics()
    {
        images = new KeyedTable();
        imagesMain = new KeyedTable();
        remoteTemplates = new KeyedTable();
        effects = new ListWrapper();
        places = null;
    }
}

public class WorldController
{
    public int CurrentTarget;
    public int MapWidth;
    public int CurrentMapId;
    public static int SpecialMode, PendingTravelA = -1, PendingId = -1;
    public static int TileSize = 24;
    public void EnterMap(int mapNumber, int flag)
    {
        CallJournal.Record("WorldController.EnterMap", mapNumber, flag);
        CurrentMapId = mapNumber;
    }
    public ListWrapper PointList;
    // Players and props of the map, searched by id.
    public System.Collections.ArrayList ObjectList = new System.Collections.ArrayList();
    public bool selectedObject;

    public PlayerCharacter FindObjectById(int id)
    {
        CallJournal.Record("WorldController.FindObjectById", id);
        foreach (object each in ObjectList)
        {
            var player = each as PlayerCharacter;
            if (player != null && player.id == id)
                return player;
        }
        return null;
    }

    public bool HasSelectedObject() { return selectedObject; }
    public void UseCustomTileSheet(sbyte id, sbyte[] bytes)
    {
        CallJournal.Record("WorldController.UseCustomTileSheet", id, bytes);
    }
    public void SetWeather(sbyte kind) { CallJournal.Record("WorldController.SetWeather", kind); }
    public void SetPendingTravel(sbyte map, sbyte entry, short x, short y)
    {
        CallJournal.Record("WorldController.SetPendingTravel", map, entry, x, y);
    }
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

public class MapPoint
{
    public int x, y, z;
    public sbyte tag;

    public MapPoint(int x, int y, int z)
    {
        this.x = x;
        this.y = y;
        this.z = z;
    }
}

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

// Stand-ins for what the map screen does not build yet (its replies,
// commands, menus, requests and the two-participant sequence): the members
// the runtime and the network client call, each recording its call.
using System.Collections;

public partial class MapScreen
{
    // The notice lists, the extra entries and the flags the player data sets.
    public static ListWrapper firstNotices = new ListWrapper(), secondNotices = new ListWrapper();
    public static ListWrapper extraEntries = new ListWrapper();
    public static bool AltAmountMode;
    // While set the map camera follows its target even off the map screen.
    public static bool followFlag;
    // The region choice and the picked spot's kind kept by the region pick.
    public static sbyte regionChoice, regionSpotKind;
    // Requests, scenes and maps waiting for a feature switch (-1: none).
    public static int pendingRequest = -1, pendingMap = -1, pendingMarketRequest = -1, runnerReturnMap = -1;
    public static sbyte pendingScene = -1, returnMap = -1;
    public void ShowAuxiliary() { CallJournal.Record("MapScreen.ShowAuxiliary"); }
    public void ShowProfile(PlayerCharacter player) { CallJournal.Record("MapScreen.ShowProfile", player.id); }
    // The owner whose room waits to be asked for (-1: none).
    public static int pendingRoomOwner = -1;
    // The byte the icon picker sends with its choice.
    public static sbyte targetByte;
    public void ReturnToScene() { CallJournal.Record("MapScreen.ReturnToScene"); }
    // Back into the world's current map, until the map screen is built.
    public void ReturnToWorld()
    {
        CallJournal.Record("MapScreen.ReturnToWorld");
        FeatureServiceD.Request50((sbyte)WorldController.CurrentMapId, -1);
    }
    public bool autoFlag;



    public void ResetSession() { CallJournal.Record("MapScreen.ResetSession"); }

    public void AddEffectUse(EffectUse use)
    {
        CallJournal.Record("MapScreen.AddEffectUse", use.id, use.style, use.shape, use.target, use.x, use.y);
    }
    public void SetObjectEffects(int id, ArrayList statuses)
    {
        CallJournal.Record("MapScreen.SetObjectEffects", id, statuses);
    }
    public void SetObjectValue(int id, short value) { CallJournal.Record("MapScreen.SetObjectValue", id, value); }
    public void SetObjectCondition(int id, int condition)
    {
        CallJournal.Record("MapScreen.SetObjectCondition", id, condition);
    }
    public void ShowPlayerReply(PlayerCharacter record, bool accepted, string text)
    {
        CallJournal.Record("MapScreen.ShowPlayerReply", record.id, record.name, accepted, text);
    }
    public void OnItemBought(short id, int value) { CallJournal.Record("MapScreen.OnItemBought", id, value); }
    public void RecenterOnPlayer() { CallJournal.Record("MapScreen.RecenterOnPlayer"); }
}

// The list actions the map screen's commands own, until they are built.
public class EntryScreenAction : ActionCallback
{
    public readonly short entryId;

    public EntryScreenAction(short entryId) { this.entryId = entryId; }

    public void Run() { CallJournal.Record("EntryScreenAction.Run", entryId); }
}

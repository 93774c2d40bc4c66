// The server's replies about who stands on the map: players arriving, their
// actions and gestures, the map's fixed characters and their states.
using System.Collections;

public partial class MapScreen
{
    // A player who came onto the map: it stands where the local player
    // stands until its first move places it; an older entry of the same id
    // gives way.
    public void AddPlayer(PlayerCharacter player)
    {
        PlayerCharacter me = GameSetup.player;
        player.SetPosition(me.X, me.Y);
        player.SortInnerList();
        player.placedFlag = 1;
        PlayerCharacter old = WorldController.FindPlayerById(player.Id);
        if (old != null)
            WorldController.RemoveObjectWithLinked(old);
        WorldController.AddObject(player);
    }

    // A player's fishing ended: it leaves the activity and its line goes.
    public void RemoveFishingLine(int id)
    {
        PlayerCharacter player = WorldController.FindPlayerById(id);
        if (player == null)
            return;
        player.State = Actor.StateIdle;
        player.PathFlag = 1;
        FishingLine line = FishingView.FindLine(id);
        if (line != null)
            fishingLines.RemoveElement(line);
    }

    // Another player's action: a code below 100 is a state, from 100 on a pose.
    public void ApplyAction(int id, int code)
    {
        PlayerCharacter player = WorldController.FindPlayerById(id);
        if (player == null)
            return;
        if (code < PoseCodeBase)
        {
            player.RequestState((sbyte)code);
            return;
        }
        player.Pose = player.ShownPose = (short)(code - PoseCodeBase);
        player.PoseTimer = 0;
    }

    public void ShowServerMessage(string text) { GameCanvas.ShowMessage(text); }

    public const string InvitationLine = "MapScreen: a request from ";
    public const string InvitationNote = "wants to be your contact";

    // Another player's request: a line in the chat log whose action asks
    // the user to accept or decline.
    public void AddChatInvitation(PlayerCharacter player, string text)
    {
        RuntimeUtil.Log(InvitationLine + player.Name);
        ChatLogView.GetInstance().AddPrivateMessage(player.Id, player.Name, InvitationNote, 0,
                                                    new PlayerRequestPromptAction(player, text));
    }

    // A fixed character of the map: with owner -2 it stands at (x, y); with
    // an owner on the map it starts beside the owner; otherwise it stands at
    // (x, y) unowned. It always comes home to (x, y).
    public FixedCharacter AddFixedCharacter(int type, int ownerId, int value, int tag, int x, int y)
    {
        var character = new FixedCharacter(type, value, tag);
        Actor owner = ownerId == FixedCharacter.NoOwner ? null : WorldController.FindPlayerById(ownerId);
        character.Place(ownerId, owner, x, y);
        WorldController.ObjectList.AddElement(character);
        WorldController.SortObjects(WorldController.MarkerList);
        return character;
    }

    public static FixedCharacter FindFixedCharacter(int tag)
    {
        foreach (object each in WorldController.ObjectList.ToArray())
        {
            var character = each as FixedCharacter;
            if (character != null && character.Kind == FixedCharacter.FixedKind && character.tag == tag)
                return character;
        }
        return null;
    }

    public void SetFixedCharacterState(int tag, int state)
    {
        FixedCharacter character = FindFixedCharacter(tag);
        if (character != null)
            character.State = (sbyte)state;
    }
}

// A character that belongs to the map (kind 5): a shop keeper, a guard, a
// pet left at home. It keeps the home it returns to and the tag the server
// names it by.
public class FixedCharacter : Actor
{
    public const sbyte FixedKind = 5;
    public const int NoOwner = -2;
    // How it was placed: at its spot, beside its owner, or unowned.
    public const sbyte AtSpot = 0, BesideOwner = 1, Unowned = 2;

    public readonly int type, value, tag;
    public int homeX, homeY;
    public int ownerId = NoOwner;
    public sbyte placement;

    public FixedCharacter(int type, int value, int tag)
    {
        this.type = type;
        this.value = value;
        this.tag = tag;
        Kind = FixedKind;
        Id = tag;
    }

    public void Place(int owner, Actor ownerFigure, int x, int y)
    {
        ownerId = owner;
        homeX = x;
        homeY = y;
        if (owner == NoOwner)
        {
            placement = AtSpot;
            SetPosition(x, y);
        }
        else if (ownerFigure != null)
        {
            placement = BesideOwner;
            SetPosition(ownerFigure.X, ownerFigure.Y);
            TargetX = x;
            TargetY = y;
        }
        else
        {
            placement = Unowned;
            SetPosition(x, y);
        }
    }

    // Its catalogue picture standing on its anchor.
    public override void Paint(Graphics2D g)
    {
        ObjectTemplate entry = ObjectTemplate.Find((short)type);
        if (entry != null)
            entry.DrawImage(g, X * ViewRoot.Scale, Y * ViewRoot.Scale, 1 | 32);
        base.Paint(g);
    }
}

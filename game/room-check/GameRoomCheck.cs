// The player's room in the player against the server double: once the
// canvas has connected and said hello, the room reply handler waits for the
// double's tile set and room. The owner asks for the floor offers and
// chooses the second one; a scripted tap on the screen paints a tile; the
// change is sent, priced and confirmed. Frames of the room in floor mode
// and after the change are captured for their golden PNGs.
using System;
using KavraEngine;

public class GameRoomCheck : FeatureCheck
{
    public const int PaintedColumn = 2, PaintedRow = 4, FloorValue = 1;
    int stage, wait;

    // The game's clock stands still for the whole run. Otherwise, when the
    // double is slow to answer, the start screen goes on to the login view,
    // which puts the player on its map, and the room frames show it.
    void Awake()
    {
        GameClock.SetSource(() => 0L);
    }

    protected override void StartFeature()
    {
        // The owner asks for the own room through the room reply handler.
        MarketHandler.Install();
        FeatureServiceA.RequestMinus65(GameSetup.player.id);
        Debug.Log("GameRoomCheck: waiting for the room");
    }

    static RoomScreen Room { get { return RoomScreen.Existing(); } }

    void Capture(string name)
    {
        string prefix = Environment.GetEnvironmentVariable("KAVRA_ROOM_CAPTURE");
        if (!string.IsNullOrEmpty(prefix))
            Application.CaptureScreenshot(prefix + "-" + name + ".png");
        Debug.Log("GameRoomCheck: capture " + name);
    }

    short Painted
    {
        get { return WorldController.GroundTiles[PaintedRow * WorldController.MapWidth + PaintedColumn]; }
    }

    protected override bool Done()
    {
        RoomScreen room = Room;
        switch (stage)
        {
        case 0:
            if (room == null || room.roomNumber != 1 || GameCanvas.currentScreen != room)
                return false;
            Debug.Log("GameRoomCheck: room " + room.roomNumber + " of " + WorldController.MapWidth + " x " +
                      WorldController.MapHeight + " tiles, entrance " + room.entrance.x + "," + room.entrance.y +
                      ", items " + room.items.Size());
            room.OnListenerCommand(11, 0);
            stage = 1;
            return false;
        case 1:
        {
            CommandMenuWindow grid = CommandMenuWindow.GetInstance();
            if (room.floorOffers == null || grid.entries.Size() == 0)
                return false;
            Debug.Log("GameRoomCheck: " + grid.entries.Size() + " floor offers in the grid");
            var choice = (FloorChoiceCommand)grid.entries.ElementAt(FloorValue);
            grid.pendingAction = null;
            grid.Close();
            choice.action.Run();
            Debug.Log("GameRoomCheck: floor mode " + RoomScreen.floorMode + " with value " + room.floorValue);
            stage = 2;
            wait = 10;
            return false;
        }
        case 2:
            if (--wait > 0)
                return false;
            Capture("floor");
            stage = 3;
            return false;
        case 3:
            if (Painted != FloorValue)
                return false;
            Debug.Log("GameRoomCheck: the tap painted tile " + PaintedColumn + "," + PaintedRow);
            room.HandleCommand(room.rightCommand);
            stage = 4;
            return false;
        case 4:
            if (GameCanvas.popup.leftCommand == null || GameCanvas.popup.leftCommand.id != 50)
                return false;
            Debug.Log("GameRoomCheck: asked \"" + GameCanvas.popup.text + "\"");
            GameCanvas.popup.HandleCommand(GameCanvas.popup.leftCommand);
            stage = 5;
            return false;
        case 5:
            if (room.savedTiles != null)
                return false;
            Debug.Log("GameRoomCheck: the floor is kept: \"" + GameCanvas.popup.text + "\"");
            stage = 6;
            wait = 10;
            return false;
        case 6:
            if (--wait > 0)
                return false;
            Capture("kept");
            stage = 7;
            wait = 3;
            return false;
        default:
            return --wait <= 0;
        }
    }

    protected override string Report()
    {
        return "GameRoomCheck: done; tile " + Painted + "; floor mode " + RoomScreen.floorMode;
    }
}

// The world in the player: once the canvas stands, map 3 of the data folder
// is entered (its file, ground sheet and backdrop loaded by name), the local
// player walks to a tapped point through the world's frame update, and the
// result goes to the log for the test to read.
using KavraEngine;

public class GameWorldCheck : MonoBehaviour
{
    int frames = -1;
    int walked;

    void Update()
    {
        if (GameHost.canvas == null || GameCanvas.world == null)
            return;
        WorldController world = GameCanvas.world;
        if (frames < 0)
        {
            world.EnterMap(3);
            PlayerCharacter me = GameSetup.player;
            me.SetPosition(36, 84);
            WorldController.AddObject(me);
            // To the far side of the wall in row 1, by the door column.
            world.StartWalkTo(8 * 24 + 10, 2 * 24 + 14);
            Debug.Log("GameWorldCheck: map " + (WorldController.CurrentMapId + 1) + " is " + WorldController.MapWidth +
                      " x " + WorldController.MapHeight + " tiles, sheet rows " +
                      (WorldController.GroundSheet == null ? 0 : WorldController.GroundSheet.rows) + ", markers " +
                      WorldController.MarkerList.Size() + ", path of " + world.PathLength + " tiles");
            frames = 0;
            return;
        }
        if (walked > 0)
            return;
        world.Update();
        frames++;
        if (GameSetup.player.InteractionKind != -5)
        {
            walked = frames;
            Debug.Log("GameWorldCheck: walked to " + GameSetup.player.X + "," + GameSetup.player.Y + " in " + frames +
                      " frames");
        }
    }
}

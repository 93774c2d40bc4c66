// The world in the player: once the canvas stands, the map screen becomes
// current on map 3 of the data folder (its file, ground sheet, backdrop and
// clouds loaded by name) at the canvas's scale, with two figures beside the
// local player, and the local player walks to a tapped point through the
// map screen's frame work. The captured frames are compared with goldens;
// the walk's result goes to the log.
using System;
using KavraEngine;

public class GameWorldCheck : MonoBehaviour
{
    const int StartX = 8 * 24 + 12, StartY = 4 * 24 + 12;
    int frames = -1;
    bool walked;
    // The paint benchmark's run: frames to measure (0: none), the time and
    // draw calls counted from the frame after the first.
    int benchFrames;
    System.Diagnostics.Stopwatch benchClock = new System.Diagnostics.Stopwatch();
    long benchDraws, benchCulled;

    void Update()
    {
        if (GameHost.canvas == null || GameCanvas.world == null)
            return;
        WorldController world = GameCanvas.world;
        if (frames < 0)
        {
            Setup(world);
            int.TryParse(Environment.GetEnvironmentVariable("KAVRA_WORLD_CHECK_BENCH") ?? "0", out benchFrames);
            frames = 0;
            return;
        }
        frames++;
        if (benchFrames > 0)
            Measure(world);
        if (frames == 20)
            Debug.Log("GameWorldCheck: the destination is " + WorldController.DestinationPoint.x + "," +
                      WorldController.DestinationPoint.y);
        if (!walked && GameSetup.player.InteractionKind != -5 && (GameSetup.player.X != StartX || GameSetup.player.Y != StartY))
        {
            walked = true;
            Debug.Log("GameWorldCheck: walked to " + GameSetup.player.X + "," + GameSetup.player.Y + " in " + frames +
                      " frames");
        }
    }

    // Each Update follows the last frame's paint: its draw calls and culled
    // tiles are counted, the time is taken over the measured frames.
    void Measure(WorldController world)
    {
        if (frames == 1)
        {
            benchClock.Start();
            Graphics2D.DrawCalls = 0;
            return;
        }
        if (frames > benchFrames + 1)
            return;
        benchDraws += Graphics2D.DrawCalls;
        benchCulled += world.CulledCount;
        Graphics2D.DrawCalls = 0;
        if (frames == benchFrames + 1)
            Debug.Log("GameWorldCheck: bench " + benchFrames + " frames, " +
                      (benchClock.Elapsed.TotalMilliseconds / benchFrames).ToString("F3") +
                      " ms per frame, " + benchDraws / benchFrames + " draw calls per frame, " +
                      benchCulled / benchFrames + " culled per frame");
    }

    static void Setup(WorldController world)
    {
        ViewRoot.Zoom = 1f;
        var values = new int[64];
        for (int i = 0; i < values.Length; i++)
            values[i] = (i * 7919 + 13) * 31 % 1009;
        GameMath.Generator = new ScriptedRandom(values);
        WorldController.LocalTime = () => new DateTime(2026, 12, 18, 12, 0, 0);
        OutfitLayers.RegisterPainter(501, 40, (g, part, x, y, facing) => Block(g, 0xF0C8A0, x, y - 40, facing, 12));
        OutfitLayers.RegisterPainter(502, 10, (g, part, x, y, facing) => Block(g, 0x3060C0, x, y - 42, facing, 30));
        OutfitLayers.RegisterPainter(503, 30, (g, part, x, y, facing) => Block(g, 0x40A040, x, y - 24, facing, 20));
        int mapNumber;
        if (!int.TryParse(Environment.GetEnvironmentVariable("KAVRA_WORLD_CHECK_MAP") ?? "", out mapNumber))
            mapNumber = 3;
        world.EnterMap(mapNumber);
        PlayerCharacter me = GameSetup.player;
        Dress(me);
        me.SetPosition(StartX, StartY);
        WorldController.AddObject(me);
        for (int i = 0; i < 2; i++)
        {
            var other = new PlayerCharacter { Id = 10 + i };
            Dress(other);
            other.SetPosition(230 + 60 * i, 150 - 30 * i);
            other.Facing = i == 0 ? Actor.FacingLeft : Actor.FacingRight;
            WorldController.AddObject(other);
        }
        WorldController.SortObjects(WorldController.ObjectList);
        MapCamera.Target = me;
        MapCamera.CenterOnTarget(3);
        MapScreen screen = MapScreen.GetInstance();
        screen.Show();
        screen.AddNotice("Welcome to the map");
        // Round the sign to the wall's foot in row 2, clear of the door
        // column (its tile action would stop the walk); a run with scripted
        // touches taps its own point instead.
        if (Environment.GetEnvironmentVariable("KAVRA_WORLD_CHECK_TAP") != "1")
            world.StartWalkTo((13 * 24 + 10) * ViewRoot.Scale, (2 * 24 + 14) * ViewRoot.Scale);
        Debug.Log("GameWorldCheck: map " + mapNumber + " is " + WorldController.MapWidth + " x " +
                  WorldController.MapHeight + " tiles at scale " + ViewRoot.Scale + ", sheet rows " +
                  (WorldController.GroundSheet == null ? 0 : WorldController.GroundSheet.rows) + ", markers " +
                  WorldController.MarkerList.Size() + ", clouds " +
                  (world.CloudPoints == null ? 0 : world.CloudPoints.Length) + ", path of " + world.PathLength +
                  " tiles");
    }

    static void Dress(PlayerCharacter figure)
    {
        foreach (short id in new short[] { 501, 502, 503 })
            figure.items.AddElement(new ItemEntry(id));
        figure.SortInnerList();
    }

    // A layer as a block whose marker edge shows the facing.
    static void Block(Graphics2D g, int colour, int x, int y, sbyte facing, int size)
    {
        g.SetColor(colour);
        g.FillRect(x - size / 2, y, size, size);
        g.SetColor(0x000000);
        g.FillRect(facing == Actor.FacingLeft ? x - size / 2 : x + size / 2 - 3, y + 2, 3, 3);
    }
}

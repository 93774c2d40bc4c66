// The world in the player: once the canvas stands, the map screen becomes
// current on map 3 of the data folder (its file, ground sheet, backdrop and
// clouds loaded by name) at the canvas's scale, with two figures beside the
// local player, and the local player walks to a tapped point through the
// map screen's frame work. The captured frames are compared with goldens;
// the walk's result goes to the log. On a map with an exit (map 1) the
// first entry plays the vehicle scene instead: the check logs where the
// vehicle stops, then steps the player onto the exit and logs the departure.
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
    // The vehicle scene: its moves while it approaches (one per tick), the
    // stop logged, the departure started and logged.
    static bool arrival;
    int approachTicks, lastX = int.MinValue;
    bool stopped, departing, departed;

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
        if (arrival)
        {
            FollowArrival(world);
            return;
        }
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

    void FollowArrival(WorldController world)
    {
        if (lastX == int.MinValue)
            lastX = ArrivalSequence.Anchor.x + ArrivalSequence.StartOffset;
        if (!stopped && WorldController.Arrival.X != lastX)
        {
            approachTicks++;
            lastX = WorldController.Arrival.X;
        }
        if (ArrivalSequence.Direction == -1 && !stopped)
        {
            stopped = true;
            Debug.Log("GameWorldCheck: the vehicle stopped at the exit + " +
                      (WorldController.Arrival.X - ArrivalSequence.Anchor.x) + " after " + approachTicks +
                      " ticks; the player is hidden: " + GameSetup.player.Hidden + ", state " +
                      GameSetup.player.State);
        }
        if (stopped && !departing && !ArrivalSequence.Active)
        {
            departing = true;
            ServerConnection.sender.Clear();
            world.ActivateTileAt(ArrivalSequence.Anchor.x, ArrivalSequence.Anchor.y + 24);
            Debug.Log("GameWorldCheck: the departure starts: " + (ArrivalSequence.Active && ArrivalSequence.Mode == -1));
        }
        else if (departing && !departed && !ArrivalSequence.Active)
        {
            departed = true;
            int leave = 0;
            foreach (Message m in ServerConnection.sender.Snapshot())
            {
                sbyte[] payload = m.GetPayload();
                if (m.command == -1 && payload.Length == 1 && payload[0] == 8)
                    leave++;
            }
            Debug.Log("GameWorldCheck: the departure sent -1 [08] " + leave + " time(s) and ends waiting: " +
                      (GameCanvas.activeDialog == GameCanvas.popup));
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

    public static void Setup(WorldController world)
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
        arrival = ArrivalSequence.Active;
        PlayerCharacter me = GameSetup.player;
        Dress(me);
        if (!arrival)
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
        MapScreen screen = MapScreen.GetInstance();
        if (arrival)
        {
            // The captured frame shows the scene this many ticks in.
            int ticks;
            int.TryParse(Environment.GetEnvironmentVariable("KAVRA_WORLD_CHECK_TICKS") ?? "0", out ticks);
            for (int i = 0; i < ticks; i++)
                world.Update();
            screen.Show();
            Debug.Log("GameWorldCheck: map " + mapNumber + " plays the arrival from " + ArrivalSequence.Anchor.x + "," +
                      ArrivalSequence.Anchor.y + "; the vehicle is at " + WorldController.Arrival.X + "," +
                      WorldController.Arrival.Y + " after " + ticks + " ticks");
            return;
        }
        MapCamera.Target = me;
        MapCamera.CenterOnTarget(3);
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

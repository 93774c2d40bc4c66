// The hub's per-frame step (counters, the action cycle, timers, the world,
// creature sounds and speech) and its painting: the zoomed map with its
// background strip, the plots, the world's objects, the tap marker and the
// owner's name, then the soft keys.
using KavraEngine;

public partial class HubScreen
{
    public const int AmbientSpeechSteps = 250, RefreshSeconds = 300;

    public override void Tick()
    {
        frameCounter10 = (frameCounter10 + 1) % 10;
        if (frameCounter8 >= 8)
            frameCounter8 = 0;
        frameCounter8++;
        if (ActionMode != -1)
        {
            sbyte[] row = ActionMode >= 0 && ActionMode < ActionFrameTables.Length ? ActionFrameTables[ActionMode] : null;
            if (row != null && frameCounter10 < row.Length)
                ActionFrame = row[frameCounter10];
            actionTicks++;
            if (actionTicks > ActionSteps - 1)
            {
                actionTicks = 0;
                EndAction();
            }
        }
        UpdateTimers();
        if (GameCanvas.world != null)
            GameCanvas.world.Update();
        if (!SuppressContext && !InputLock)
            UpdateContextCommand();
        UpdateAction();
        if (InHubMap && Creatures.Size() > 0)
            AmbientTick();
    }

    public void UpdateTimers()
    {
        if (MachineSeconds > 0)
        {
            int now = (int)(GameCanvas.CurrentTimeMillis() / 1000);
            if (now >= MachineStamp + 1)
            {
                MachineSeconds--;
                MachineStamp = now;
            }
        }
        long tick = GameCanvas.CurrentTimeMillis();
        if (InHubMap && tick - lastRefreshTime > RefreshSeconds * 1000L)
        {
            lastRefreshTime = tick;
            RequestHub(OwnerId, true);
        }
    }

    // The creatures' sounds and now and then a word from one of them.
    public void AmbientTick()
    {
        int n = Creatures.Size();
        if (n == 0)
            return;
        if (OptionsDialog.Options[AmbientSoundOption] >= 1)
        {
            ambientTimer++;
            if (ambientTimer >= ambientInterval)
            {
                ambientTimer = 0;
                var c = (AnimatedActor)Creatures.ElementAt(GameMath.Random(n));
                ambientInterval = n < 4 ? 500 : 350;
                SoundBank.Play(c.KindId == 51 ? 70 : c.KindId == 52 ? 72 : c.KindId == 53 ? 71 : 73);
            }
        }
        AmbientCounter++;
        if (AmbientCounter <= AmbientSpeechSteps)
            return;
        AmbientCounter = 0;
        var speaker = (AnimatedActor)Creatures.ElementAt(GameMath.Random(n));
        var words = new System.Collections.Generic.List<string>();
        if (speaker.Indicators[0])
            words.Add(HubTexts.CreatureNeeds[0]);
        if (speaker.Indicators[1])
            words.Add(HubTexts.CreatureNeeds[1]);
        if (speaker.NeedsCare)
            words.Add(HubTexts.CreatureNeeds[2]);
        if (speaker.CareGauge < 20)
            words.Add(HubTexts.CreatureNeeds[3]);
        if (words.Count == 0)
            return;
        speaker.CurrentBubble = new SpeechBubble(25, string.Join(HubTexts.NeedSeparator, words.ToArray()), 0);
        speaker.CurrentBubble.SetAnchor(speaker.X, speaker.Y - 45);
    }

    // The settings entry of the ambient creature sounds.
    public const int AmbientSoundOption = 3;

    public override void Paint(Graphics2D g)
    {
        PaintUnder(g);
        // The guide hides the soft keys of the view it guides.
        if (GameCanvas.overlayView is GuideOverlay && GuideOverlay.Active && GuideOverlay.GuidedView == this)
            return;
        base.Paint(g);
    }

    public override void PaintUnder(Graphics2D g)
    {
        int s = ViewRoot.Scale;
        float z = ViewRoot.Zoom <= 0f ? 1f : ViewRoot.Zoom;
        Matrix4x4 before = GUI.matrix;
        if (z != 1f)
            GUI.matrix = before * Matrix4x4.Scale(new Vector3(z, z, 1f));
        try
        {
            WorldController world = GameCanvas.world;
            if (world != null)
                world.PaintMap(g);
            else
            {
                GameCanvas.ResetClipToView(g);
                g.Translate(-(int)MapCamera.X, -(int)MapCamera.Y);
            }
            PaintStrip(g, s);
            for (int i = 0; i < Plots.Size(); i++)
            {
                var plot = (CommandList)Plots.ElementAt(i);
                GameImage image = plot.tile >= 0 && plot.tile < TileImages.Length ? TileImages[plot.tile] : null;
                if (image != null)
                    g.DrawImage(image, (plot.x - 14) * s, (plot.y - 20) * s, 0);
            }
            if (world != null)
                world.DrawObjects(g);
            PaintTapMarker(g);
            PaintOwnerName(g);
            GameCanvas.ResetClipToView(g);
        }
        finally
        {
            GUI.matrix = before;
        }
        MapEffects.Paint(g, 1);
    }

    // The strip along the map's bottom: piece 1 repeats once per class-1 pen
    // column and piece 4 once per class-2 one; pieces overlap by 2 pixels.
    public static void PaintStrip(Graphics2D g, int s)
    {
        GameImage[] strip = BackgroundStrip;
        if (strip == null)
            return;
        int x = 0, left = (int)MapCamera.X, right = left + GameCanvas.canvasWidth;
        int extra1 = PenCount1, extra2 = PenCount2;
        int bottom = WorldController.MapHeight * Cell * s;
        for (int i = 0; i < strip.Length; i++)
        {
            GameImage image = strip[i];
            if (image == null)
                continue;
            if (x < right && x + image.width > left)
                g.DrawImage(image, x - 1, bottom - image.height, 0);
            x += image.width - 2;
            if (i == 1 && extra1 > 0)
            {
                extra1--;
                i--;
            }
            else if (i == 4 && extra2 > 0)
            {
                extra2--;
                i--;
            }
        }
    }

    public void PaintTapMarker(Graphics2D g)
    {
        if (HighlightPlot == -1 || TapTile == null || TapTile.x == -1 || MapKind == VisitMapKind ||
            RoomScreen.OwnMarkerImage == null)
            return;
        int s = ViewRoot.Scale;
        g.DrawImage(RoomScreen.OwnMarkerImage, (TapTile.x * Cell + Cell / 2) * s,
                    (TapTile.y * Cell - 4 + frameCounter8 / 2) * s, 3);
    }

    public void PaintOwnerName(Graphics2D g)
    {
        if (MapKind == VisitMapKind || GameCanvas.font2 == null || ownerName == null || OwnerNameTile == null)
            return;
        int s = ViewRoot.Scale;
        GameCanvas.font2.DrawString(g, ownerName, (OwnerNameTile.x + 27) * s, s * (OwnerNameTile.y - 7) - 9, 2);
    }
}

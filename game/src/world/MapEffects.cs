// The animations the server orders over the map: clips drawn from pieces of
// one sheet, emitters that spawn one-pass sprites of a clip, flying item
// icons and the markers of a tapped or labelled point.
using System;
using System.Collections.Generic;

// The effects' lists on the map: the emitters and the sprites of layers 2
// and 3. Layer 0 sprites live among the world's figures and layer 1 sprites
// on its ground layer (WorldController.MarkerList), which the world steps
// and draws.
public static class MapEffects
{
    public static readonly List<EffectUse> Emitters = new List<EffectUse>();
    public static List<Actor> EffectListA, EffectListB;

    public static void Reset()
    {
        Emitters.Clear();
        EffectListA = EffectListB = null;
    }

    // The list of layer 2 or 3, made on first use.
    public static List<Actor> ListOf(int layer, bool create)
    {
        switch (layer)
        {
        case 2: return EffectListA != null || !create ? EffectListA : (EffectListA = new List<Actor>());
        case 3: return EffectListB != null || !create ? EffectListB : (EffectListB = new List<Actor>());
        default: return null;
        }
    }

    // A sprite of layer 1 or above into its list.
    public static void Add(Actor sprite, int layer)
    {
        if (layer == 1)
        {
            WorldController.MarkerList.AddElement(sprite);
            WorldController.SortObjects(WorldController.MarkerList);
            return;
        }
        List<Actor> list = ListOf(layer, true);
        if (list != null)
            list.Add(sprite);
    }

    public static void Remove(Actor sprite, int layer)
    {
        if (layer == 1)
        {
            WorldController.MarkerList.RemoveElement(sprite);
            return;
        }
        List<Actor> list = ListOf(layer, false);
        if (list != null)
            list.Remove(sprite);
    }

    // One tick of every emitter and of the sprites of layers 2 and 3; each
    // may leave its list during the pass.
    public static void Update()
    {
        foreach (EffectUse emitter in Emitters.ToArray())
            emitter.Update();
        foreach (List<Actor> list in new[] { EffectListA, EffectListB })
            if (list != null)
                foreach (Actor each in list.ToArray())
                    if (list.Contains(each))
                        each.Update();
    }

    // The sprites of layer 2 or 3, over the world's figures.
    public static void Paint(Graphics2D g, int layer)
    {
        List<Actor> list = ListOf(layer, false);
        if (list != null)
            foreach (Actor each in list.ToArray())
                each.Paint(g);
    }

    public static GameImage Shadow { get { return SharedImages.Image("shadow"); } }
}

// A clip: FrameOrder is the sequence, Pieces the frames of the sheet, Frames
// the tracks of piece ids and offsets.
public partial class EffectDefinition
{
    public sbyte[] FrameOrder { get { return sequence; } }
    public int StepCount { get { return sequence == null ? 0 : sequence.Length; } }

    public ImageFrame FindPiece(int id)
    {
        if (frames == null)
            return null;
        foreach (ImageFrame piece in frames)
            if (piece != null && piece.id == id)
                return piece;
        return null;
    }

    // A clip from the server is kept only when every step names a frame and
    // every frame names pieces the clip has, with an offset for each.
    public bool IsValid(out string reason)
    {
        reason = null;
        if (sequence == null || tracks == null || frames == null)
            reason = "it lacks its sequence, frames or pieces";
        else
        {
            foreach (sbyte step in sequence)
                if (step < 0 || step >= tracks.Length)
                    reason = "step " + step + " is past its " + tracks.Length + " frames";
            foreach (EffectTrack track in tracks)
            {
                if (reason != null)
                    break;
                if (track == null || track.frameNumbers == null || track.dx == null || track.dy == null ||
                    track.dx.Length < track.frameNumbers.Length || track.dy.Length < track.frameNumbers.Length)
                    reason = "a frame lacks its offsets";
                else
                    foreach (sbyte piece in track.frameNumbers)
                        if (FindPiece(piece) == null)
                            reason = "a frame names piece " + piece + ", which it lacks";
            }
        }
        return reason == null;
    }

    // Step step of the clip at map point (x, y); a step outside the clip
    // or a clip without frames draws nothing.
    public void DrawFrame(Graphics2D g, int x, int y, int step)
    {
        if (image == null || sequence == null || tracks == null || step < 0 || step >= sequence.Length)
            return;
        int order = sequence[step];
        if (order < 0 || order >= tracks.Length || tracks[order] == null || tracks[order].frameNumbers == null)
            return;
        EffectTrack frame = tracks[order];
        int s = ViewRoot.Scale < 1 ? 1 : ViewRoot.Scale;
        for (int i = 0; i < frame.frameNumbers.Length && i < frame.dx.Length && i < frame.dy.Length; i++)
        {
            ImageFrame piece = FindPiece(frame.frameNumbers[i]);
            if (piece == null)
                continue;
            g.DrawRegion(image, piece.x * s, piece.y * s, piece.width * s, piece.height * s, 0,
                         x * s + frame.dx[i] * s, y * s + frame.dy[i] * s, 0);
        }
    }

    public static EffectDefinition Get(int id) { return CatalogueManagerA.FindEffect(id); }
}

// An emitter: every Interval ticks a sprite of its clip at its point, on a
// circle round it or along its path, until MaxSpawns sprites are out.
public partial class EffectUse
{
    public short Spawned, PathIndex;

    public short AnimationId { get { return id; } }
    public short Interval { get { return startFrame; } }
    public short MaxSpawns { get { return duration; } }
    public sbyte Layer { get { return style; } }
    public sbyte SpawnMode { get { return shape; } }

    public void Update()
    {
        if (EffectDefinition.Get(id) == null)
            return;
        WorldController world = GameCanvas.world;
        if (style == 0)
        {
            Actor followed = world == null ? null : WorldController.FindObjectById(target);
            if (followed == null)
            {
                MapEffects.Emitters.Remove(this);
                return;
            }
            x = (short)followed.X;
            y = (short)followed.Y;
        }
        if (currentFrame == startFrame)
        {
            currentFrame = 0;
            Spawn(world);
        }
        currentFrame += 1;
    }

    void Spawn(WorldController world)
    {
        var sprite = new EffectSprite { AnimationId = id, FollowId = target, Layer = style };
        sprite.SetPosition(x, y);
        if (shape == 1)
        {
            int r = GameMath.Random(radius), a = GameMath.Random(360);
            sprite.OffsetX = (short)((r * GameMath.AngleTableB(a)) >> 10);
            sprite.OffsetY = (short)-((r * GameMath.AngleTableA(a)) >> 10);
        }
        else if (shape == 2)
        {
            // An empty path gives offset 0.
            int ox = dx != null && PathIndex < dx.Length ? dx[PathIndex] : 0;
            int oy = dy != null && PathIndex < dy.Length ? dy[PathIndex] : 0;
            if (style == 0)
            {
                sprite.OffsetX = (short)ox;
                sprite.OffsetY = (short)oy;
            }
            else
                sprite.SetPosition(x + ox, y + oy);
        }
        Spawned += 1;
        PathIndex += 1;
        if (dx == null || PathIndex >= dx.Length)
            PathIndex = 0;
        if (duration != -1 && Spawned >= duration)
            MapEffects.Emitters.Remove(this);
        if (style == 0)
        {
            if (world != null)
            {
                WorldController.AddObject(sprite);
                WorldController.SortObjects(WorldController.ObjectList);
            }
        }
        else
            MapEffects.Add(sprite, style);
    }
}

// One pass of a clip at a point or on a figure.
public class EffectSprite : Actor
{
    public short AnimationId, OffsetX, OffsetY;
    public int FollowId;
    public sbyte Layer;
    public sbyte Step;

    public EffectSprite() { Kind = 6; }

    public void Remove()
    {
        if (Layer == 0)
        {
            if (GameCanvas.world != null)
                WorldController.RemoveObject(this);
            return;
        }
        MapEffects.Remove(this, Layer);
    }

    public override void Update()
    {
        try
        {
            EffectDefinition clip = EffectDefinition.Get(AnimationId);
            if (clip == null)
            {
                Remove();
                return;
            }
            Step += 1;
            if (Step >= clip.StepCount)
                Remove();
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
        }
    }

    public override void Paint(Graphics2D g)
    {
        EffectDefinition clip = EffectDefinition.Get(AnimationId);
        if (clip == null)
            return;
        if (Layer == 0)
        {
            Actor followed = GameCanvas.world == null ? null : WorldController.FindObjectById(FollowId);
            if (followed == null)
            {
                Remove();
                return;
            }
            X = followed.X + OffsetX;
            Y = followed.Y + OffsetY;
        }
        clip.DrawFrame(g, X, Y, Step);
    }
}

// An item icon with its shadow that hops from a figure to a point, drops in
// from above, flies to a figure and vanishes, or rises away.
public class FlyingItem : Actor
{
    public const sbyte FlyIn = 0, FlyToFigure = 1, Resting = 2, Rising = 3, Dropping = 4;

    public short IconId, Lift;
    public int DestX, DestY, Tag;
    public sbyte VSpeed, Pulse, DrawMode, Phase;

    public FlyingItem() { Kind = 5; }

    public FlyingItem(sbyte drawMode, short iconId, int tag)
    {
        Kind = 5;
        DrawMode = drawMode;
        IconId = iconId;
        Tag = tag;
    }

    public void FlyToActor(int actorId)
    {
        Actor actor = GameCanvas.world == null ? null : WorldController.FindObjectById(actorId);
        Lift = 0;
        VSpeed = 6;
        if (actor != null)
        {
            DestX = actor.X;
            DestY = actor.Y;
            Phase = FlyToFigure;
        }
        else
            Phase = Rising;
    }

    public void Place(int actorId, short x, short y)
    {
        DestX = x;
        DestY = y;
        if (actorId == -2)
        {
            SetPosition(x, y);
            Phase = Resting;
            return;
        }
        Actor actor = GameCanvas.world == null ? null : WorldController.FindObjectById(actorId);
        if (actor != null)
        {
            SetPosition(actor.X, actor.Y);
            Phase = FlyIn;
            VSpeed = 6;
            Lift = 0;
        }
        else
        {
            SetPosition(x, y);
            Phase = Dropping;
            Lift = 100;
            VSpeed = 0;
        }
    }

    public override void Update()
    {
        switch (Phase)
        {
        case FlyIn:
        case FlyToFigure:
            X += (short)((DestX - X) >> 2);
            Y += (short)((DestY - Y) >> 2);
            if (VSpeed >= -6)
            {
                Lift += VSpeed;
                VSpeed -= 1;
            }
            if ((Math.Abs(DestX - X) <= 4 || Math.Abs(DestY - Y) <= 4) && Lift <= 1)
            {
                X = DestX;
                Y = DestY;
                Lift = 0;
                VSpeed = 0;
                if (Phase == FlyToFigure && GameCanvas.world != null)
                    WorldController.RemoveObject(this);
                Phase = Resting;
            }
            break;
        case Rising:
            Lift += 3;
            if (Lift > 50 && GameCanvas.world != null)
                WorldController.RemoveObject(this);
            break;
        case Dropping:
            if (Lift > 0)
            {
                Lift -= VSpeed;
                VSpeed += 1;
            }
            else
            {
                Lift = 0;
                Phase = Resting;
            }
            break;
        }
    }

    // The shadow on the ground and the item above it, both at the display
    // scale.
    public override void Paint(Graphics2D g)
    {
        int s = ViewRoot.Scale < 1 ? 1 : ViewRoot.Scale;
        g.DrawImage(MapEffects.Shadow, X * s, (Y + 1) * s, 33);
        int x = X * s, y = (Y + Pulse / 20 - Lift) * s;
        if (DrawMode == 0)
        {
            ObjectTemplate entry = ObjectTemplate.Find(IconId);
            if (entry != null)
                entry.DrawIconAt(g, x, y, 33);
        }
        else
            CatalogueManagerA.DrawIcon(g, IconId, x, y, 33);
        Pulse -= 2;
        if (Pulse < -20)
            Pulse = 0;
    }
}

// A bobbing marker with a label: where the player tapped, or a point the
// world labels.
public class TapMarker : Actor
{
    public static SpriteSheet MarkerSheet;
    public int Tag;
    public string Label;
    public sbyte MarkerFrame = (sbyte)GameMath.Random(8);
    public bool FromTap;
    // The map view shows only the tap's marker while set.
    public static bool FilterMarkers;

    public TapMarker(string label, int x, int y)
    {
        Kind = 1;
        X = x;
        Y = y;
        Label = label;
    }

    public override void Update()
    {
        MarkerFrame += 1;
        if (MarkerFrame >= 8)
            MarkerFrame = 0;
    }

    public override void Paint(Graphics2D g)
    {
        if (SettingsSwitches.Switches[1] == 1 || FilterMarkers && !FromTap)
            return;
        int s = ViewRoot.Scale < 1 ? 1 : ViewRoot.Scale;
        int sx = X * s, sy = Y * s, cx = (int)MapCamera.X, cy = (int)MapCamera.Y;
        if (sx < cx || sx > cx + GameCanvas.canvasWidth || sy < cy || sy > cy + GameCanvas.canvasHeight + 10)
            return;
        g.DrawImage(MapEffects.Shadow, sx, sy, 3);
        if (MarkerSheet != null)
            MarkerSheet.DrawFrame(0, sx, (Y - 10 + MarkerFrame / 2) * s, 0, 33, g);
        if (GameCanvas.font2 != null && Label != null)
            GameCanvas.font2.DrawString(g, Label, sx, (Y - 32 + MarkerFrame / 2) * s, 2);
    }
}

using System.Collections.Generic;

// What a worn item needs from its catalogue entry: its drawing layer,
// whether its images have arrived, and its parts. Entries registered here by
// id (check screens, previews) come before the catalogue's own.
public static class OutfitLayers
{
    public class Entry
    {
        public sbyte layer;
        // -1 while the entry's data has not arrived.
        public short imageId;
        public FigureTemplate parts;
        // Painter used in place of the parts' images (check screens, previews).
        public System.Action<Graphics2D, int, int, int, sbyte> painter;
        // -2 marks an item that Equip refuses.
        public short kindMarker;
    }

    static readonly Dictionary<short, Entry> entries = new Dictionary<short, Entry>();

    public static void Register(short id, sbyte layer, short imageId, FigureTemplate parts)
    {
        entries[id] = new Entry { layer = layer, imageId = imageId, parts = parts };
    }

    public static void RegisterPainter(short id, sbyte layer, System.Action<Graphics2D, int, int, int, sbyte> painter)
    {
        entries[id] = new Entry { layer = layer, imageId = 0, painter = painter };
    }

    public static void Clear() { entries.Clear(); }

    // A registered entry, else the catalogue's own.
    public static bool Has(short id) { return entries.ContainsKey(id) || ObjectTemplate.Find(id) != null; }

    public static void SetKindMarker(short id, short marker)
    {
        Entry e;
        if (entries.TryGetValue(id, out e))
            e.kindMarker = marker;
    }

    // Equip refuses plain entries.
    public static bool Refuses(short id)
    {
        Entry e;
        if (entries.TryGetValue(id, out e))
            return e.kindMarker == -2;
        ObjectTemplate t = ObjectTemplate.Find(id);
        return t != null && t.kind == ObjectTemplate.SimpleKind;
    }

    // An entry whose data is still on its way (a placeholder) is not loaded.
    public static bool Loaded(short id)
    {
        Entry e;
        if (entries.TryGetValue(id, out e))
            return e.imageId != -1;
        ObjectTemplate t = ObjectTemplate.Find(id);
        return t != null && t.id != -1;
    }

    public static int LayerOf(short id)
    {
        Entry e;
        if (entries.TryGetValue(id, out e))
            return e.layer;
        ObjectTemplate t = ObjectTemplate.Find(id);
        return t != null ? t.Layer : int.MinValue;
    }

    // Top-left corner of a part: the offsets scaled, mirrored for a figure
    // facing left so the part lands at the mirrored offset.
    public static void PartPosition(int x, int y, int offsetX, int offsetY, int scale, int width, sbyte facing,
                                    out int left, out int top)
    {
        int ox = offsetX * scale, oy = offsetY * scale;
        int m = facing == Actor.FacingLeft ? ox * 2 + width : 0;
        left = x + ox - m;
        top = y + oy;
    }

    public static void Draw(Graphics2D g, short id, int part, int x, int y, sbyte facing)
    {
        Entry e;
        if (!entries.TryGetValue(id, out e))
        {
            ObjectTemplate t = ObjectTemplate.Find(id);
            if (t != null)
                t.DrawFrame(g, part, x, y, facing, false);
            return;
        }
        if (e.imageId == -1)
            return;
        if (e.painter != null)
            e.painter(g, part, x, y, facing);
        else if (e.parts != null)
            e.parts.DrawPart(g, id, part, x, y, facing);
    }
}

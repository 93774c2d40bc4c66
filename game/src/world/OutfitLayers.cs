using System.Collections.Generic;

// What a worn item needs from its catalogue entry: its drawing layer,
// whether its images have arrived, and its parts. The catalogue's templates
// do not carry the layer yet, so the entries are registered here by id.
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

    public static bool Has(short id) { return entries.ContainsKey(id); }

    public static void SetKindMarker(short id, short marker)
    {
        Entry e;
        if (entries.TryGetValue(id, out e))
            e.kindMarker = marker;
    }

    public static bool Refuses(short id)
    {
        Entry e;
        return entries.TryGetValue(id, out e) && e.kindMarker == -2;
    }

    public static bool Loaded(short id)
    {
        Entry e;
        return entries.TryGetValue(id, out e) && e.imageId != -1;
    }

    public static int LayerOf(short id)
    {
        Entry e;
        return entries.TryGetValue(id, out e) ? e.layer : int.MinValue;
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
        if (!entries.TryGetValue(id, out e) || e.imageId == -1)
            return;
        if (e.painter != null)
        {
            e.painter(g, part, x, y, facing);
            return;
        }
        FigureTemplate t = e.parts;
        // A part outside the item's tables draws nothing.
        if (t == null || part < 0 || part >= t.frameIds.Length || id < 2000)
            return;
        CachedImage image = CatalogueManagerA.GetImageMain(t.frameIds[part]);
        if (image == null || image.lastUse == -1 || image.image == null)
            return;
        int scale = ViewRoot.Scale < 1 ? 1 : ViewRoot.Scale;
        int left, top;
        PartPosition(x, y, t.frameXOffsets[part], t.frameYOffsets[part], scale, image.width, facing, out left,
                     out top);
        g.DrawRegion(image.image, 0, 0, image.width, image.height, facing, left, top, 0);
    }
}

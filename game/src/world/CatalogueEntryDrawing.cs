// How catalogue entries draw: as an icon, and as one part of a figure's
// layer that follows its animation frame. Items of ids below 2000 draw
// regions of the catalogue's own images; larger ids draw images of the
// on-demand cache, which asks the server for a missing one.

public partial class ImageFrame
{
    public void DrawCatalogue(Graphics2D g, int x, int y, int anchor) { DrawCatalogueTransformed(g, x, y, 0, anchor); }

    // The region at the display scale; nothing while its image is not loaded.
    public void DrawCatalogueTransformed(Graphics2D g, int x, int y, int transform, int anchor)
    {
        CatalogueManagerA.DrawImageRegion(g, imageId, this.x, this.y, width, height, x, y, transform, anchor);
    }
}

public partial class ObjectTemplate
{
    // The drawing layer (40 the face, -1 a special item) and the image.
    public sbyte Layer { get { return firstAttribute; } }
    public short ImageIndex { get { return attribute; } }

    // The entry of an id, or null: ids below 0 and indices past the loaded
    // table have none.
    public static ObjectTemplate Find(short id)
    {
        if (id < 0)
            return null;
        if (id < CatalogueManagerA.RemoteTemplateStart)
        {
            ObjectTemplate[] table = CatalogueManagerA.templates;
            return table != null && id < table.Length ? table[id] : null;
        }
        return CatalogueManagerA.GetRemoteTemplate(id);
    }

    public static ImageFrame Region(int index)
    {
        ImageFrame[] frames = CatalogueManagerA.imageFrames;
        return frames != null && index >= 0 && index < frames.Length ? frames[index] : null;
    }

    public virtual void DrawFrame(Graphics2D g, int part, int x, int y, sbyte facing, bool flag) {}

    public virtual void DrawIconAt(Graphics2D g, int x, int y, int anchor) { DrawImage(g, x, y, anchor); }

    public virtual void DrawImage(Graphics2D g, int x, int y, int anchor)
    {
        if (id == -1)
            return;
        if (id >= CatalogueManagerA.RemoteTemplateStart)
        {
            DrawCachedImage(g, ImageIndex, x, y, 0, anchor);
            return;
        }
        ImageFrame region = Region(ImageIndex);
        if (region != null)
            region.DrawCatalogue(g, x, y, anchor);
    }

    // The whole cached image; nothing until it has arrived.
    public static void DrawCachedImage(Graphics2D g, short imageId, int x, int y, int transform, int anchor)
    {
        CachedImage entry = CatalogueManagerA.GetImageMain(imageId);
        if (entry == null || entry.image == null || entry.lastUse == -1)
            return;
        g.DrawRegion(entry.image, 0, 0, entry.width, entry.height, transform, x, y, anchor);
    }
}

public partial class FigureTemplate
{
    public override void DrawFrame(Graphics2D g, int part, int x, int y, sbyte facing, bool flag)
    {
        DrawPart(g, id, part, x, y, facing);
    }

    // Part number part of an item of the given id, placed by the part's
    // offsets and mirrored for a figure facing left; a part outside the
    // tables draws nothing.
    public void DrawPart(Graphics2D g, short itemId, int part, int x, int y, sbyte facing)
    {
        if (itemId == -1 || part < 0 || part >= frameIds.Length || part >= frameXOffsets.Length ||
            part >= frameYOffsets.Length)
            return;
        int s = ViewRoot.Scale < 1 ? 1 : ViewRoot.Scale;
        int left, top;
        if (itemId >= CatalogueManagerA.RemoteTemplateStart)
        {
            CachedImage image = CatalogueManagerA.GetImageMain(frameIds[part]);
            if (image == null || image.lastUse == -1 || image.image == null)
                return;
            OutfitLayers.PartPosition(x, y, frameXOffsets[part], frameYOffsets[part], s, image.width, facing, out left,
                                      out top);
            g.DrawRegion(image.image, 0, 0, image.width, image.height, facing, left, top, 0);
            return;
        }
        ImageFrame r = Region(frameIds[part]);
        if (r == null)
            return;
        OutfitLayers.PartPosition(x, y, frameXOffsets[part], frameYOffsets[part], s, r.width * s, facing, out left,
                                  out top);
        CatalogueManagerA.DrawImageRegion(g, r.imageId, r.x, r.y, r.width, r.height, left, top, facing, 0);
    }
}

// A variant borrows its base item's part geometry and paints it from its
// own record's image.
public partial class VariantTemplate
{
    public short RecordId { get { return ownValue; } }

    FigureTemplate Base { get { return Find(kind) as FigureTemplate; } }

    public override void DrawFrame(Graphics2D g, int part, int x, int y, sbyte facing, bool flag)
    {
        FigureTemplate b = Base;
        if (b == null || part < 0 || part >= b.frameIds.Length)
            return;
        ImageFrame r = Region(b.frameIds[part]);
        if (r == null)
            return;
        int s = ViewRoot.Scale < 1 ? 1 : ViewRoot.Scale;
        int left, top;
        OutfitLayers.PartPosition(x, y, b.frameXOffsets[part], b.frameYOffsets[part], s, r.width * s, facing, out left,
                                  out top);
        CatalogueManagerA.DrawImageRegion(g, RecordId, r.x, r.y, r.width, r.height, left, top, facing, 0);
    }

    public override void DrawIconAt(Graphics2D g, int x, int y, int anchor)
    {
        FigureTemplate b = Base;
        if (b == null)
            return;
        if (ImageIndex != b.frameIds[0])
        {
            b.DrawImage(g, x, y, anchor);
            return;
        }
        ImageFrame r = Region(b.frameIds[0]);
        if (r != null)
            CatalogueManagerA.DrawImageRegion(g, RecordId, r.x, r.y, r.width, r.height, x, y, 0, anchor);
    }
}

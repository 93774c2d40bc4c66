// The game's content catalogue: at log-in it compares the server's table
// versions with those stored on the device, requests what differs, stores
// each reply as a named record holding exactly the received bytes, and
// publishes the content once nothing is outstanding. Beside it run the
// on-demand image and template caches and the small account record. All
// state is class-wide; everything runs on the main thread.
using System;
using System.Collections;
using System.Globalization;

public partial class CatalogueManagerA
{
    public static string imageEntriesRecord = "catalogue.images";
    public static string versionsRecord = "catalogue.versions";
    public static string imageFramesRecord = "catalogue.frames";
    public static string templatesRecord = "catalogue.templates";
    public static string textEntriesRecord = "catalogue.texts";
    public static string objectDefsRecord = "catalogue.areas";
    public static string placementsRecord = "catalogue.markers";
    public static string accountRecord = "catalogue.account";

    public const int RemoteTemplateStart = 2000;
    public const int SweepMinimumEntries = 5;
    public const int SweepAgeSeconds = 200;

    // Requests sent and not answered; -1 until the first synchronisation.
    public static int pendingCount = -1;
    public static int framesVersion, templatesVersion, textEntriesVersion, objectDefsVersion, placementsVersion;
    // The images of a running synchronisation; null once one completed.
    public static ListWrapper pendingImages = new ListWrapper();
    public static KeyedTable imageTable = new KeyedTable();
    public static ImageFrame[] imageFrames;
    public static ObjectTemplate[] templates;
    public static KeyedTable remoteTemplates = new KeyedTable();
    public static ListWrapper textEntries;
    public static ListWrapper objectDefs = new ListWrapper();
    public static ListWrapper placements = new ListWrapper();
    // The two on-demand image caches: GetImage's and GetImageMain's.
    public static KeyedTable images = new KeyedTable(), imagesMain = new KeyedTable();
    public static ListWrapper effects = new ListWrapper();
    public static ListWrapper places;

    public static void ResetStatics()
    {
        pendingCount = -1;
        framesVersion = templatesVersion = textEntriesVersion = objectDefsVersion = placementsVersion = 0;
        pendingImages = new ListWrapper();
        imageTable = new KeyedTable();
        imageFrames = null;
        templates = null;
        remoteTemplates = new KeyedTable();
        textEntries = null;
        objectDefs = new ListWrapper();
        placements = new ListWrapper();
        images = new KeyedTable();
        imagesMain = new KeyedTable();
        effects = new ListWrapper();
        places = null;
    }

    public static string Key(int id)
    {
        return id.ToString(CultureInfo.InvariantCulture);
    }

    // ---- synchronisation ----

    public void Synchronise(ListWrapper serverImages, short frames, short templateVersion, short texts, short areas,
                            short markers, int count)
    {
        try
        {
            pendingCount = 0;
            LoadVersions();
            SyncImages(serverImages);
            if (!LoadImageFrames() || framesVersion != frames)
                Ask(ref framesVersion, frames, FeatureServiceA.RequestMinus15);
            bool templatesPresent = LoadTemplates();
            if (!templatesPresent || templatesVersion != templateVersion)
                Ask(ref templatesVersion, templateVersion, FeatureServiceA.RequestMinus16);
            else
                ResolveVariants();
            if (!LoadTextEntries() || textEntriesVersion != texts)
                Ask(ref textEntriesVersion, texts, FeatureServiceA.RequestMinus37);
            if (!LoadObjectDefs() || objectDefsVersion != areas)
                Ask(ref objectDefsVersion, areas, FeatureServiceA.RequestMinus40);
            if (!LoadPlacements() || placementsVersion != markers)
                Ask(ref placementsVersion, markers, FeatureServiceA.RequestMinus41);
            CompleteIfDone();
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
        }
    }

    static void Ask(ref int version, int serverVersion, Action request)
    {
        version = serverVersion;
        request();
        pendingCount++;
    }

    static void RequestImage(ImageEntry entry)
    {
        FeatureServiceA.RequestMinus14(entry.id);
        pendingCount++;
    }

    static void SyncImages(ListWrapper serverImages)
    {
        if (pendingImages == null)
            pendingImages = new ListWrapper();
        if (!LoadImageEntries())
        {
            pendingImages = serverImages;
            for (int i = 0; i < serverImages.Size(); i++)
                RequestImage((ImageEntry)serverImages.ElementAt(i));
            return;
        }
        for (int i = 0; i < serverImages.Size(); i++)
        {
            var server = (ImageEntry)serverImages.ElementAt(i);
            ImageEntry stored = FindPendingImage(server.id);
            if (stored == null)
            {
                pendingImages.AddElement(server);
                RequestImage(server);
            }
            else if (stored.version != server.version)
            {
                RequestImage(server);
            }
        }
    }

    public static void OnImageEntry(ImageEntry entry)
    {
        pendingCount--;
        ImageEntry found = pendingImages == null ? null : FindPendingImage(entry.id);
        if (found != null)
        {
            if (found.data != null && found.keptData == null)
            {
                found.keptData = found.data;
                found.keptVersion = found.version;
            }
            found.data = entry.data;
            found.version = entry.version;
            found.baseId = entry.baseId;
        }
        CompleteIfDone();
    }

    public static void OnImageFrames(sbyte[] payload)
    {
        pendingCount--;
        imageFrames = IndexFrames(ParseImageFrames(payload));
        RecordStore.SaveRecord(imageFramesRecord, payload);
        CompleteIfDone();
    }

    public static void OnTemplates(sbyte[] payload)
    {
        pendingCount--;
        templates = IndexTemplates(ParseTemplates(payload, false));
        RecordStore.SaveRecord(templatesRecord, payload);
        ResolveVariants();
        CompleteIfDone();
    }

    public static void OnTextEntries(sbyte[] payload)
    {
        OnListTable(null, l => textEntries = l, payload, ParseTextEntries, textEntriesRecord);
    }

    public static void OnObjectDefs(sbyte[] payload)
    {
        OnListTable(objectDefs, l => objectDefs = l, payload, ParseObjectDefs, objectDefsRecord);
    }

    public static void OnPlacements(sbyte[] payload)
    {
        OnListTable(placements, l => placements = l, payload, ParsePlacements, placementsRecord);
    }

    // A list table's reply: the old list emptied, a new one published and
    // parsed into (what was read before a failure stays visible), and the
    // payload stored as received.
    static void OnListTable(ListWrapper old, Action<ListWrapper> publish, sbyte[] payload,
                            Action<sbyte[], ListWrapper> parse, string record)
    {
        pendingCount--;
        if (old != null)
            old.RemoveAllElements();
        var list = new ListWrapper();
        publish(list);
        parse(payload, list);
        RecordStore.SaveRecord(record, payload);
        CompleteIfDone();
    }

    // Publishes the images once nothing is outstanding, at most once per
    // synchronisation.
    public static void CompleteIfDone()
    {
        if (pendingCount != 0 || pendingImages == null)
            return;
        // Decoded before saving, so a refused download is not stored as the
        // current version: the entry keeps its old bytes and version and is
        // asked for again at the next synchronisation.
        for (int i = 0; i < pendingImages.Size(); i++)
        {
            var entry = (ImageEntry)pendingImages.ElementAt(i);
            if (entry.baseId != -1)
                ApplyPatch(entry);
            entry.image = DecodeImage(entry);
            if (entry.image == null && entry.keptData != null && entry.baseId == -1)
            {
                entry.data = entry.keptData;
                entry.version = entry.keptVersion;
            }
            entry.keptData = null;
        }
        SaveVersions();
        SaveImageEntries();
        for (int i = 0; i < pendingImages.Size(); i++)
        {
            var entry = (ImageEntry)pendingImages.ElementAt(i);
            entry.data = null;
            // A refused image leaves the one published before in place.
            if (entry.image == null && imageTable.Get(Key(entry.id)) != null)
                continue;
            imageTable.Put(Key(entry.id), entry);
        }
        pendingImages.RemoveAllElements();
        pendingImages = null;
        GameSetup.player.SortInnerList();
        MapScreen.GetInstance().ContinueStart();
    }

    // The patch's leading bytes are written over its base's data, which the
    // patch then shares.
    static void ApplyPatch(ImageEntry entry)
    {
        ImageEntry target = FindPendingImage(entry.baseId);
        if (target == null || target.data == null)
            throw new InvalidOperationException("Catalogue image " + entry.id + " patches image " + entry.baseId +
                                                ", which is not in the catalogue.");
        sbyte[] patch = entry.data ?? new sbyte[0];
        if (patch.Length > target.data.Length)
            throw new InvalidOperationException("Catalogue image " + entry.id + " is longer than the image " +
                                                entry.baseId + " it patches.");
        Array.Copy(patch, target.data, patch.Length);
        entry.data = target.data;
    }

    // Server images are untrusted: only a PNG or JPEG that decodes is taken.
    static GameImage DecodeImage(ImageEntry entry)
    {
        byte[] bytes = entry.data == null ? null : ArrayUtil.CopyBytes(entry.data);
        GameImage image = bytes == null ? null : GameImage.CreateFromEncoded(bytes);
        if (image == null)
            RuntimeUtil.Log("CatalogueManagerA: catalogue image " + entry.id + " is not a valid PNG or JPEG; " +
                            "the image held before is kept.");
        return image;
    }

    // ---- parsing ----

    public static ListWrapper ParseTemplates(sbyte[] bytes, bool single)
    {
        var list = new ListWrapper();
        var input = new DataInput(bytes);
        if (single)
        {
            list.AddElement(ReadTemplate(input));
            return list;
        }
        int count = input.ReadShort();
        for (int i = 0; i < count; i++)
            list.AddElement(ReadTemplate(input));
        return list;
    }

    static ObjectTemplate ReadTemplate(DataInput input)
    {
        short id = input.ReadShort();
        int first = input.ReadInt();
        short second = input.ReadShort();
        short kind = input.ReadShort();
        ObjectTemplate template;
        if (kind == ObjectTemplate.SimpleKind)
        {
            template = new SimpleTemplate();
            template.name = input.ReadUTF();
            template.firstAttribute = (sbyte)input.Read();
            template.attribute = input.ReadShort();
        }
        else if (kind == ObjectTemplate.FigureKind)
        {
            var figure = new FigureTemplate();
            figure.name = input.ReadUTF();
            figure.firstAttribute = (sbyte)input.Read();
            figure.group = (sbyte)input.Read();
            figure.figureStyle = (sbyte)input.Read();
            figure.figureAttribute = (sbyte)input.Read();
            figure.attribute = input.ReadShort();
            for (int i = 0; i < FigureTemplate.FrameCount; i++)
            {
                figure.frameIds[i] = input.ReadShort();
                figure.frameXOffsets[i] = (sbyte)input.Read();
                figure.frameYOffsets[i] = (sbyte)input.Read();
            }
            template = figure;
        }
        else
        {
            var variant = new VariantTemplate();
            variant.ownValue = input.ReadShort();
            template = variant;
        }
        template.id = id;
        template.kind = kind;
        template.values[0] = first;
        template.values[1] = second;
        return template;
    }

    public static ObjectTemplate[] IndexTemplates(ListWrapper list)
    {
        var array = new ObjectTemplate[LargestId(list, e => ((ObjectTemplate)e).id) + 1];
        for (int i = 0; i < list.Size(); i++)
        {
            var template = (ObjectTemplate)list.ElementAt(i);
            if (template.id >= 0)
                array[template.id] = template;
        }
        return array;
    }

    public static ImageFrame[] IndexFrames(ListWrapper list)
    {
        var array = new ImageFrame[LargestId(list, e => ((ImageFrame)e).id) + 1];
        for (int i = 0; i < list.Size(); i++)
        {
            var frame = (ImageFrame)list.ElementAt(i);
            if (frame.id >= 0)
                array[frame.id] = frame;
        }
        return array;
    }

    static int LargestId(ListWrapper list, Func<object, int> idOf)
    {
        int largest = 0;
        for (int i = 0; i < list.Size(); i++)
            largest = Math.Max(largest, idOf(list.ElementAt(i)));
        return largest;
    }

    public static ListWrapper ParseImageFrames(sbyte[] bytes)
    {
        var list = new ListWrapper();
        var input = new DataInput(bytes);
        int count = input.ReadShort();
        for (int i = 0; i < count; i++)
        {
            var frame = new ImageFrame();
            frame.id = input.ReadShort();
            frame.imageId = input.ReadShort();
            frame.x = (short)input.ReadUnsignedByte();
            frame.y = (short)input.ReadUnsignedByte();
            frame.width = (sbyte)input.Read();
            frame.height = (sbyte)input.Read();
            list.AddElement(frame);
        }
        return list;
    }

    // The list parsers fill the caller's list, so what was read before a
    // failure stays visible.
    public static void ParseTextEntries(sbyte[] bytes, ListWrapper into)
    {
        var input = new DataInput(bytes);
        int count = input.ReadShort();
        for (int i = 0; i < count; i++)
        {
            var entry = new TextEntry();
            entry.id = input.ReadShort();
            entry.firstText = input.ReadUTF();
            entry.secondText = input.ReadUTF();
            entry.values[0] = input.ReadInt();
            entry.flag = (sbyte)input.Read();
            entry.number = input.ReadShort();
            into.AddElement(entry);
        }
    }

    public static void ParseObjectDefs(sbyte[] bytes, ListWrapper into)
    {
        var input = new DataInput(bytes);
        int count = input.ReadShort();
        for (int i = 0; i < count; i++)
        {
            var area = new MapArea();
            area.id = input.ReadShort();
            area.name = input.ReadUTF();
            area.description = input.ReadUTF();
            area.firstNumber = input.ReadShort();
            area.secondNumber = input.ReadShort();
            area.xOffset = (sbyte)input.Read();
            area.yOffset = (sbyte)input.Read();
            area.duration = DurationMillis(input.ReadShort());
            area.thirdNumber = input.ReadShort();
            area.state = (sbyte)input.Read();
            int n = (sbyte)input.Read();
            for (int j = 0; j < n; j++)
            {
                int x = (sbyte)input.Read();
                area.points.AddElement(new MapPoint(x, (sbyte)input.Read()));
            }
            into.AddElement(area);
        }
    }

    // 32767 means none; other non-negative values are seconds.
    public static int DurationMillis(short seconds)
    {
        int value = seconds == short.MaxValue ? -1 : seconds;
        return value >= 0 ? value * 1000 : value;
    }

    public static void ParsePlacements(sbyte[] bytes, ListWrapper into)
    {
        var input = new DataInput(bytes);
        int count = input.ReadShort();
        for (int i = 0; i < count; i++)
        {
            var marker = new MapDecoration();
            marker.number = input.ReadShort();
            marker.KindId = input.ReadShort();
            marker.kind = (sbyte)input.Read();
            marker.x = (sbyte)input.Read();
            marker.y = (sbyte)input.Read();
            into.AddElement(marker);
        }
    }

    // Every variant takes name, attribute bytes, group and attribute from its
    // base, in index order.
    public static void ResolveVariants()
    {
        if (templates == null)
            return;
        foreach (ObjectTemplate variant in templates)
        {
            if (variant == null || variant.kind < 0 || variant.kind >= templates.Length)
                continue;
            ObjectTemplate source = templates[variant.kind];
            if (source == null)
                continue;
            variant.name = source.name;
            variant.firstAttribute = source.firstAttribute;
            variant.group = source.group;
            variant.attribute = source.attribute;
        }
    }

    // ---- records ----

    public static DataInput OpenRecord(string name)
    {
        sbyte[] bytes = RecordStore.LoadRecord(name);
        return bytes == null ? null : new DataInput(bytes);
    }

    public static void DeleteAllRecords()
    {
        RecordStore.DeleteAll();
    }

    // A new game version resets the catalogue's records only: never the
    // account, the device tag or the settings.
    public static void ResetCatalogueRecords()
    {
        foreach (string name in new[] { imageEntriesRecord, versionsRecord, imageFramesRecord, templatesRecord,
                                        textEntriesRecord, objectDefsRecord, placementsRecord })
            DeleteRecord(name);
    }

    // The record store keys a record by its name alone.
    public static void DeleteRecord(string name)
    {
        try
        {
            KavraEngine.PlayerPrefs.DeleteKey(name);
        }
        catch (Exception)
        {
        }
    }

    // The record layout holds five versions in its own order.
    public static bool LoadVersions()
    {
        DataInput input = OpenRecord(versionsRecord);
        if (input == null)
            return false;
        int t = input.ReadInt(), o = input.ReadInt(), f = input.ReadInt(), x = input.ReadInt(), p = input.ReadInt();
        templatesVersion = t;
        objectDefsVersion = o;
        framesVersion = f;
        textEntriesVersion = x;
        placementsVersion = p;
        return true;
    }

    public static void SaveVersions()
    {
        try
        {
            var writer = new ByteWriter();
            writer.WriteInt(templatesVersion);
            writer.WriteInt(objectDefsVersion);
            writer.WriteInt(framesVersion);
            writer.WriteInt(textEntriesVersion);
            writer.WriteInt(placementsVersion);
            RecordStore.SaveRecord(versionsRecord, writer.ToByteArray());
        }
        catch (Exception)
        {
        }
    }

    // A stored list that fails to parse is deleted and still counts as
    // present: what was read before the failure is kept.
    public static bool LoadImageEntries()
    {
        DataInput input = OpenRecord(imageEntriesRecord);
        if (input == null)
            return false;
        try
        {
            int count = input.ReadShort();
            for (int i = 0; i < count; i++)
            {
                var entry = new ImageEntry();
                entry.id = input.ReadShort();
                entry.baseId = input.ReadShort();
                int length = input.ReadInt();
                if (length < 0 || length > input.reader.Remaining)
                    throw new FormatException("an image's length runs past the record");
                entry.data = new sbyte[length];
                input.ReadFully(entry.data);
                entry.version = input.ReadShort();
                pendingImages.AddElement(entry);
            }
        }
        catch (Exception e)
        {
            RuntimeUtil.Log("CatalogueManagerA: the stored image list is unreadable and is deleted: " + e.Message);
            DeleteRecord(imageEntriesRecord);
        }
        return true;
    }

    public static void SaveImageEntries()
    {
        try
        {
            var writer = new ByteWriter();
            writer.WriteShort((short)pendingImages.Size());
            for (int i = 0; i < pendingImages.Size(); i++)
            {
                var entry = (ImageEntry)pendingImages.ElementAt(i);
                sbyte[] data = entry.data ?? new sbyte[0];
                writer.WriteShort(entry.id);
                writer.WriteShort(entry.baseId);
                writer.WriteInt(data.Length);
                foreach (sbyte b in data)
                    writer.Append(b);
                writer.WriteShort(entry.version);
            }
            RecordStore.SaveRecord(imageEntriesRecord, writer.ToByteArray());
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
        }
    }

    static bool LoadTable(string record, Action<sbyte[]> parse)
    {
        sbyte[] bytes = RecordStore.LoadRecord(record);
        if (bytes == null)
            return false;
        parse(bytes);
        return true;
    }

    public static bool LoadImageFrames()
    {
        return LoadTable(imageFramesRecord, b => imageFrames = IndexFrames(ParseImageFrames(b)));
    }

    public static bool LoadTemplates()
    {
        return LoadTable(templatesRecord, b => templates = IndexTemplates(ParseTemplates(b, false)));
    }

    public static bool LoadTextEntries()
    {
        return LoadTable(textEntriesRecord, b => {
            textEntries = new ListWrapper();
            ParseTextEntries(b, textEntries);
        });
    }

    public static bool LoadObjectDefs()
    {
        return LoadTable(objectDefsRecord, b => {
            objectDefs = new ListWrapper();
            ParseObjectDefs(b, objectDefs);
        });
    }

    public static bool LoadPlacements()
    {
        return LoadTable(placementsRecord, b => {
            placements = new ListWrapper();
            ParsePlacements(b, placements);
        });
    }

    // The account record holds the name, a reference to the password's own
    // protected file, and the setting byte; never the password itself.
    public static void SaveAccount()
    {
        try
        {
            sbyte[] bytes = AccountRecord.Encode(GameCanvas.accountName, GameCanvas.accountPassword,
                                                 GameCanvas.accountSetting);
            if (bytes != null)
                RecordStore.SaveRecord(accountRecord, bytes);
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
        }
    }

    public static void LoadAccount()
    {
        sbyte[] bytes = RecordStore.LoadRecord(accountRecord);
        if (bytes == null)
            return;
        AccountRecord.Decode(bytes, ref GameCanvas.accountName, ref GameCanvas.accountPassword,
                             ref GameCanvas.accountSetting);
    }

    // ---- lookups ----

    // Ids below the remote range index the loaded table; an id the table does
    // not hold (negative, past its end, or no table yet) is a missing record.
    public static ObjectTemplate GetEntry(short id)
    {
        if (id >= RemoteTemplateStart)
            return GetRemoteTemplate(id);
        if (templates != null && id >= 0 && id < templates.Length)
            return templates[id];
        RuntimeUtil.Log("CatalogueManagerA: no catalogue record " + id + " in a table of " +
                        (templates == null ? 0 : templates.Length) + ".");
        return null;
    }

    public static ObjectTemplate GetRemoteTemplate(short id)
    {
        var found = (ObjectTemplate)remoteTemplates.Get(Key(id));
        if (found != null)
            return found;
        var placeholder = new FigureTemplate();
        placeholder.id = -1;
        remoteTemplates.Put(Key(id), placeholder);
        RequestService.GetInstance().RequestMinus97(id);
        return placeholder;
    }

    public static ImageEntry GetRecord(int id)
    {
        return (ImageEntry)imageTable.Get(Key(id));
    }

    public static ImageEntry FindPendingImage(int id)
    {
        for (int i = 0; i < pendingImages.Size(); i++)
        {
            var entry = (ImageEntry)pendingImages.ElementAt(i);
            if (entry.id == id)
                return entry;
        }
        return null;
    }

    public static MapArea FindInList(short id)
    {
        return objectDefs.First<MapArea>(e => e.id == id);
    }

    public static EffectDefinition FindEffect(int id)
    {
        return effects.First<EffectDefinition>(e => e.id == id);
    }

    public static bool IsRoundValue(int v)
    {
        return v == 10 || v == 20 || v == 30 || v == 40 || v == 50;
    }

    public static string NameOf(ObjectTemplate template)
    {
        if (template.kind < 0)
            return template.name;
        ObjectTemplate source = GetEntry(template.kind);
        return source != null ? source.name : template.name;
    }

    public static sbyte FigureAttributeOf(ObjectTemplate template)
    {
        ObjectTemplate source = template.kind >= 0 ? GetEntry(template.kind) : template;
        return source == null ? (sbyte)0 : ((FigureTemplate)source).figureAttribute;
    }

    // ---- on-demand images ----

    public static CachedImage GetImage(short id)
    {
        return Cached(images, id, () => FeatureServiceA.RequestMinus80(id));
    }

    public static CachedImage GetImageMain(short id)
    {
        return Cached(imagesMain, id, () => RequestService.GetInstance().RequestMinus98(id));
    }

    // The entry of an on-demand cache; a missing one is made pending and
    // asked for once.
    public static CachedImage Cached(KeyedTable table, short id, Action request)
    {
        var entry = (CachedImage)table.Get(Key(id));
        if (entry == null)
        {
            entry = new CachedImage();
            table.Put(Key(id), entry);
            request();
            return entry;
        }
        if (entry.lastUse >= 0)
            entry.lastUse = (int)GameCanvas.CurrentTimeSeconds();
        return entry;
    }

    public static void DrawIcon(Graphics2D g, short id, int x, int y, int anchor)
    {
        DrawCached(g, GetImage(id), x, y, anchor);
    }

    // Nothing while the image is pending.
    public static void DrawCached(Graphics2D g, CachedImage entry, int x, int y, int anchor)
    {
        if (entry.image != null)
            g.DrawImage(entry.image, x, y, anchor);
    }

    public static void DrawImageRegion(Graphics2D g, short id, int sx, int sy, int sw, int sh, int dx, int dy,
                                       int transform, int anchor)
    {
        ImageEntry entry = GetRecord(id);
        if (entry == null || entry.image == null)
            return;
        int s = ViewRoot.Scale;
        g.DrawRegion(entry.image, sx * s, sy * s, sw * s, sh * s, transform, dx, dy, anchor);
    }

    // Removes at most one image unused for 200 s, from the first cache when
    // it holds more than 5, else from the second.
    public static void SweepImageCaches()
    {
        try
        {
            long now = GameCanvas.CurrentTimeMillis() / 1000;
            if (!SweepOne(images, now))
                SweepOne(imagesMain, now);
        }
        catch (Exception)
        {
        }
    }

    static bool SweepOne(KeyedTable table, long now)
    {
        if (table.Count <= SweepMinimumEntries)
            return false;
        IDictionaryEnumerator entries = table.Entries();
        while (entries.MoveNext())
        {
            var entry = (CachedImage)entries.Value;
            if (entry.lastUse != -1 && entry.lastUse < now - SweepAgeSeconds)
            {
                table.Remove(entries.Key);
                return true;
            }
        }
        return false;
    }

    public void PeriodicStep()
    {
        SweepImageCaches();
    }
}

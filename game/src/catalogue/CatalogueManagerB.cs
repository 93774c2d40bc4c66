// The hub's content catalogue: a numbered set of images (each in its own
// record), a table of image frames and one table record of several
// sections. At log-in it compares the server's versions with those stored,
// asks for what differs, stores each reply as a named record and asks for
// the hub once nothing is outstanding. Beside it runs one on-demand image
// cache. All state is class-wide; everything runs on the main thread.
using System;
using System.Globalization;

public static class CatalogueManagerB
{
    public static string imageRecordPrefix = "hubcatalogue.image.";
    public static string versionsRecord = "hubcatalogue.versions";
    public static string imageListRecord = "hubcatalogue.imagelist";
    public static string imageFramesRecord = "hubcatalogue.frames";
    public static string tablesRecord = "hubcatalogue.tables";

    public static sbyte imageCount;
    public static short[] imageVersions = new short[0];
    public static int framesVersion, tablesVersion;
    public static GameImage[] images = new GameImage[0];
    public static ImageFrame[] imageFrames;
    public static KeyedItem[] keyedItems = new KeyedItem[0];
    public static TextEntry[] textEntries = new TextEntry[0];
    public static ListWrapper figureDefs = new ListWrapper();
    public static ListWrapper noteEntries = new ListWrapper();
    public static ListWrapper seriesEntries = new ListWrapper();
    // Requests sent and not answered; -1 until the first synchronisation.
    public static int pendingValue = -1;
    public static KeyedTable imageCache = new KeyedTable();

    public static void ResetStatics()
    {
        imageCount = 0;
        imageVersions = new short[0];
        framesVersion = tablesVersion = 0;
        images = new GameImage[0];
        imageFrames = null;
        keyedItems = new KeyedItem[0];
        textEntries = new TextEntry[0];
        figureDefs = new ListWrapper();
        noteEntries = new ListWrapper();
        seriesEntries = new ListWrapper();
        pendingValue = -1;
        imageCache = new KeyedTable();
    }

    public static string ImageRecord(int index)
    {
        return imageRecordPrefix + index.ToString(CultureInfo.InvariantCulture);
    }

    // ---- synchronisation ----

    public static void Synchronise(sbyte n, short[] first, short[] versions, int frames, int tables)
    {
        try
        {
            LoadVersions();
            pendingValue = 0;
            int count = Math.Max(0, (int)n);
            images = new GameImage[count];
            if (!LoadStoredImages(count))
            {
                imageCount = (sbyte)count;
                imageVersions = (short[])versions.Clone();
                framesVersion = tablesVersion = -1;
                for (int i = 0; i < count; i++)
                    RequestImage(i);
            }
            else
            {
                for (int i = 0; i < imageCount; i++)
                    if (versions[i] != imageVersions[i])
                        RequestImage(i);
                if (count > imageCount)
                {
                    var grown = new short[count];
                    Array.Copy(imageVersions, grown, imageCount);
                    imageVersions = grown;
                    for (int i = imageCount; i < count; i++)
                        RequestImage(i);
                    imageCount = (sbyte)count;
                }
            }
            if (!LoadImageFrames() || framesVersion != frames)
            {
                framesVersion = frames;
                Ask(FeatureServiceC.RequestCatalogueFrames);
            }
            if (!LoadTables() || tablesVersion != tables)
            {
                tablesVersion = tables;
                Ask(FeatureServiceC.RequestCatalogueTables);
            }
            if (pendingValue == 0)
                FeatureServiceC.RequestHub();
        }
        finally
        {
            GameMath.HubRecount();
        }
    }

    static void Ask(Action request)
    {
        request();
        pendingValue++;
    }

    static void RequestImage(int index)
    {
        Ask(() => FeatureServiceC.RequestCatalogueImage((short)index));
    }

    // The stored image list and its images. A list that cannot be read, or
    // that holds more images than the server now lists, counts as absent:
    // everything is downloaded again rather than failing at every log-in. An
    // image whose record is missing or does not decode is asked for again.
    static bool LoadStoredImages(int serverCount)
    {
        if (!LoadImageList())
            return false;
        if (imageCount > serverCount)
        {
            RuntimeUtil.Log("CatalogueManagerB: the device holds " + imageCount + " hub images and the server lists " +
                            serverCount + "; all are downloaded again.");
            return false;
        }
        for (int i = 0; i < imageCount; i++)
        {
            sbyte[] bytes = RecordStore.LoadRecord(ImageRecord(i));
            images[i] = bytes == null ? null : GameImage.CreateFromEncoded(ArrayUtil.CopyBytes(bytes));
            if (images[i] == null)
            {
                RuntimeUtil.Log("CatalogueManagerB: stored hub image " + i + " is missing or unreadable and is " +
                                "downloaded again.");
                imageVersions[i] = -1;
            }
        }
        return true;
    }

    public static void OnImage(short index, short version, sbyte[] data)
    {
        if (index < 0 || index >= imageCount || index >= images.Length)
            throw new BadPayloadException("hub image " + index + " is not in the catalogue.");
        pendingValue--;
        // Server images are untrusted: one that does not decode is neither
        // kept nor stored, so its old version asks for it again next time.
        GameImage image = GameImage.CreateFromEncoded(ArrayUtil.CopyBytes(data));
        if (image == null)
        {
            RuntimeUtil.Log("CatalogueManagerB: hub image " + index + " is not a valid PNG or JPEG; the image held " +
                            "before is kept.");
        }
        else
        {
            imageVersions[index] = version;
            images[index] = image;
            Save(ImageRecord(index), data);
            SaveImageList();
        }
        CompleteIfDone();
    }

    public static void OnImageFrames(sbyte[] payload)
    {
        pendingValue--;
        try
        {
            imageFrames = ParseImageFrames(payload);
            Save(imageFramesRecord, payload);
        }
        catch (Exception e)
        {
            // Asked for again at the next log-in.
            framesVersion = -1;
            RuntimeUtil.Log("CatalogueManagerB: the hub's frame table is unreadable: " + e.Message);
        }
        CompleteIfDone();
    }

    public static void OnTables(sbyte[] payload)
    {
        pendingValue--;
        try
        {
            ParseTables(payload);
            Save(tablesRecord, payload);
        }
        catch (Exception e)
        {
            tablesVersion = -1;
            RuntimeUtil.Log("CatalogueManagerB: the hub's table record is unreadable: " + e.Message);
        }
        CompleteIfDone();
    }

    static void CompleteIfDone()
    {
        if (pendingValue == 0)
            FeatureServiceC.RequestHub();
    }

    // ---- records ----

    static void Save(string name, sbyte[] bytes)
    {
        try
        {
            RecordStore.SaveRecord(name, bytes ?? new sbyte[0]);
        }
        catch (Exception e)
        {
            RuntimeUtil.Log("CatalogueManagerB: record " + name + " could not be saved: " + e.Message);
        }
    }

    // Read whole before anything changes: a short record leaves the versions.
    public static bool LoadVersions()
    {
        sbyte[] bytes = RecordStore.LoadRecord(versionsRecord);
        if (bytes == null)
            return false;
        try
        {
            var input = new DataInput(bytes);
            int tables = input.ReadInt(), frames = input.ReadInt();
            tablesVersion = tables;
            framesVersion = frames;
            return true;
        }
        catch (Exception e)
        {
            KavraEngine.Debug.LogError("CatalogueManagerB: the hub's versions record is unreadable: " + e.Message);
            return false;
        }
    }

    public static void SaveVersions()
    {
        try
        {
            var writer = new ByteWriter();
            writer.WriteInt(tablesVersion);
            writer.WriteInt(framesVersion);
            RecordStore.SaveRecord(versionsRecord, writer.ToByteArray());
        }
        catch (Exception e)
        {
            KavraEngine.Debug.LogError("CatalogueManagerB: the hub's versions record could not be saved: " + e.Message);
        }
    }

    public static bool LoadImageList()
    {
        sbyte[] bytes = RecordStore.LoadRecord(imageListRecord);
        if (bytes == null)
            return false;
        try
        {
            var input = new DataInput(bytes);
            sbyte count = (sbyte)input.Read();
            int frames = input.ReadInt(), tables = input.ReadInt();
            var versions = new short[Math.Max(0, (int)count)];
            for (int i = 0; i < versions.Length; i++)
                versions[i] = input.ReadShort();
            imageCount = (sbyte)versions.Length;
            framesVersion = frames;
            tablesVersion = tables;
            imageVersions = versions;
            return true;
        }
        catch (Exception e)
        {
            RuntimeUtil.Log("CatalogueManagerB: the stored hub image list is unreadable; all images are downloaded " +
                            "again: " + e.Message);
            return false;
        }
    }

    public static void SaveImageList()
    {
        var writer = new ByteWriter();
        writer.WriteByte(imageCount);
        writer.WriteInt(framesVersion);
        writer.WriteInt(tablesVersion);
        for (int i = 0; i < imageCount; i++)
            writer.WriteShort(imageVersions[i]);
        Save(imageListRecord, writer.ToByteArray());
    }

    public static bool LoadImageFrames()
    {
        sbyte[] bytes = RecordStore.LoadRecord(imageFramesRecord);
        if (bytes == null)
            return false;
        try
        {
            imageFrames = ParseImageFrames(bytes);
            return true;
        }
        catch (Exception e)
        {
            return Unreadable(imageFramesRecord, e);
        }
    }

    // A stored table that cannot be read counts as absent and is downloaded
    // again, rather than failing at every log-in.
    static bool Unreadable(string record, Exception e)
    {
        RuntimeUtil.Log("CatalogueManagerB: stored record " + record + " is unreadable and is downloaded again: " +
                        e.Message);
        return false;
    }

    public static bool LoadTables()
    {
        sbyte[] bytes = RecordStore.LoadRecord(tablesRecord);
        if (bytes == null)
            return false;
        try
        {
            ParseTables(bytes);
            return true;
        }
        catch (Exception e)
        {
            return Unreadable(tablesRecord, e);
        }
    }

    // ---- parsing ----

    // Like the first catalogue's frames, with signed x and y.
    public static ImageFrame[] ParseImageFrames(sbyte[] bytes)
    {
        var list = new ListWrapper();
        var input = new DataInput(bytes);
        int count = input.ReadShort();
        for (int i = 0; i < count; i++)
        {
            var frame = new ImageFrame();
            frame.id = input.ReadShort();
            frame.imageId = input.ReadShort();
            frame.x = (sbyte)input.Read();
            frame.y = (sbyte)input.Read();
            frame.width = (sbyte)input.Read();
            frame.height = (sbyte)input.Read();
            list.AddElement(frame);
        }
        return CatalogueManagerA.IndexFrames(list);
    }

    static short[] Shorts(DataInput input, int n)
    {
        var values = new short[n];
        for (int i = 0; i < n; i++)
            values[i] = input.ReadShort();
        return values;
    }

    static string Lower(string name)
    {
        return name == null ? null : name.ToLower(CultureInfo.CurrentCulture);
    }

    // The ten sections in order; the lists are published only once the
    // whole record has been read.
    public static void ParseTables(sbyte[] bytes)
    {
        var input = new DataInput(bytes);
        int firstCount = Math.Max(0, (int)input.ReadShort());
        var items = new System.Collections.Generic.List<KeyedItem>();
        for (int i = 0; i < firstCount; i++)
        {
            var item = new KeyedItem();
            item.key = (sbyte)input.Read();
            item.name = input.ReadUTF();
            item.lowerName = Lower(item.name);
            item.bytes = new[] { (sbyte)input.Read(), (sbyte)input.Read() };
            item.firstNumber = input.ReadShort();
            item.secondNumber = input.ReadShort();
            item.pair[0] = input.ReadShort();
            item.thirdNumber = input.ReadShort();
            item.fourthNumber = input.ReadShort();
            item.values = Shorts(input, 8);
            items.Add(item);
        }
        var texts = new TextEntry[Math.Max(0, (int)input.ReadShort())];
        for (int i = 0; i < texts.Length; i++)
        {
            texts[i] = new TextEntry();
            texts[i].id = (sbyte)input.Read();
            texts[i].values[0] = input.ReadShort();
        }
        foreach (KeyedItem item in items)
            item.pair[1] = input.ReadShort();
        foreach (TextEntry text in texts)
            text.values[1] = input.ReadShort();

        var figures = new ListWrapper();
        int figureCount = input.ReadShort();
        for (int i = 0; i < figureCount; i++)
        {
            var figure = new FigureDef();
            figure.id = (sbyte)input.Read();
            figure.firstText = input.ReadUTF();
            figure.secondText = input.ReadUTF();
            figure.values[0] = input.ReadInt();
            figure.values[1] = input.ReadShort();
            figure.amount = input.ReadShort();
            figure.firstNumber = input.ReadShort();
            figure.numbers = Shorts(input, 3);
            figure.firstByte = (sbyte)input.Read();
            foreach (sbyte[] row in figure.grid)
                for (int k = 0; k < row.Length; k++)
                    row[k] = (sbyte)input.Read();
            figure.secondByte = (sbyte)input.Read();
            figure.secondNumber = input.ReadShort();
            figure.thirdNumber = input.ReadShort();
            figure.fourthNumber = input.ReadShort();
            figures.AddElement(figure);
        }

        var notes = new ListWrapper();
        int noteCount = (sbyte)input.Read();
        for (int i = 0; i < noteCount; i++)
        {
            var note = new NoteEntry { flag = true };
            note.firstNumber = input.ReadShort();
            note.secondNumber = input.ReadShort();
            note.firstByte = (sbyte)input.Read();
            note.secondByte = (sbyte)input.Read();
            note.text = input.ReadUTF();
            note.firstAmount = input.ReadShort();
            note.secondAmount = input.ReadShort();
            notes.AddElement(note);
        }

        int skipCount = (sbyte)input.Read();
        for (int i = 0; i < skipCount; i++)
        {
            input.ReadShort();
            input.ReadShort();
            input.ReadUTF();
            input.ReadShort();
            input.ReadShort();
        }

        int secondCount = (sbyte)input.Read();
        for (int i = 0; i < secondCount; i++)
        {
            var item = new KeyedItem { secondGroup = true };
            item.key = input.ReadShort();
            item.name = input.ReadUTF();
            item.lowerName = Lower(item.name);
            item.firstNumber = input.ReadShort();
            item.pair[0] = input.ReadShort();
            item.pair[1] = input.ReadShort();
            item.fifthNumber = input.ReadShort();
            item.fourthNumber = input.ReadShort();
            item.itemByte = (sbyte)input.Read();
            item.values = Shorts(input, 8);
            items.Add(item);
        }

        var series = new ListWrapper();
        int seriesCount = input.ReadShort();
        for (int i = 0; i < seriesCount; i++)
        {
            var entry = new SeriesEntry();
            entry.id = input.ReadShort();
            entry.text = input.ReadUTF();
            entry.firstNumber = input.ReadShort();
            entry.secondNumber = input.ReadShort();
            int m = Math.Max(0, (int)input.ReadShort());
            if (2 * 2 * m > input.reader.Remaining)
                throw new FormatException("a series of " + m + " values runs past the record.");
            entry.firstSeries = new short[m];
            entry.secondSeries = new short[m];
            for (int k = 0; k < m; k++)
            {
                entry.firstSeries[k] = input.ReadShort();
                entry.secondSeries[k] = input.ReadShort();
            }
            series.AddElement(entry);
        }

        int secondNoteCount = (sbyte)input.Read();
        for (int i = 0; i < secondNoteCount; i++)
        {
            var note = new NoteEntry { flag = false };
            note.firstNumber = input.ReadShort();
            note.secondNumber = input.ReadShort();
            note.text = input.ReadUTF();
            note.firstAmount = input.ReadInt();
            note.secondAmount = input.ReadInt();
            notes.AddElement(note);
        }

        keyedItems = items.ToArray();
        textEntries = texts;
        figureDefs = figures;
        noteEntries = notes;
        seriesEntries = series;
    }

    // ---- lookups ----

    public static TextEntry FindTextEntry(short id)
    {
        foreach (TextEntry entry in textEntries)
            if (entry.id == id)
                return entry;
        return null;
    }

    public static KeyedItem FindByKey(short key)
    {
        foreach (KeyedItem item in keyedItems)
            if (item.key == key)
                return item;
        return null;
    }

    public static KeyedItem LookupByKey(short key)
    {
        return FindByKey(key);
    }

    public static FigureDef FindById(int id)
    {
        return figureDefs.First<FigureDef>(e => e.id == id);
    }

    public static SeriesEntry FindInListById(short id)
    {
        return seriesEntries.First<SeriesEntry>(e => e.id == id);
    }

    // ---- on-demand images ----

    public static CachedImage GetImage(short id)
    {
        return CatalogueManagerA.Cached(imageCache, id, () => FeatureServiceC.Request82(id));
    }

    public static void DrawIcon(Graphics2D g, short id, int x, int y, int anchor)
    {
        CatalogueManagerA.DrawCached(g, GetImage(id), x, y, anchor);
    }
}

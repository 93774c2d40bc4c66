// The content catalogue on the real engine: its requests' bytes, the table
// layouts, a synchronisation over stored records, the on-demand caches and
// the account record.
using System;
using System.Collections.Generic;
using System.Linq;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

[TestFixture]
public class CatalogueTests : GameFixture
{
    [SetUp]
    public void Prepare()
    {
        ServerConnection.sender.Clear();
        CatalogueManagerA.ResetStatics();
        MapScreen.ResetStatics();
        GameCanvas.popup = new PopupView();
        GameSetup.player = new PlayerCharacter();
        GameCanvas.catalogue = new CatalogueManagerA();
        foreach (string name in new[] { CatalogueManagerA.imageEntriesRecord, CatalogueManagerA.versionsRecord,
                                        CatalogueManagerA.imageFramesRecord, CatalogueManagerA.templatesRecord,
                                        CatalogueManagerA.textEntriesRecord, CatalogueManagerA.objectDefsRecord,
                                        CatalogueManagerA.placementsRecord, CatalogueManagerA.accountRecord })
            PlayerPrefs.DeleteKey(name);
    }

    [TearDown]
    public void Forget()
    {
        ServerConnection.sender.Clear();
        AccountSecret.Delete();
    }

    static string[] Sent()
    {
        return ServerConnection.sender.Snapshot()
            .Select(m => m.command + ":" + string.Concat((m.GetPayload() ?? new sbyte[0]).Select(b => ((byte)b).ToString("X2"))))
            .ToArray();
    }

    static sbyte[] Bytes(params int[] values)
    {
        return values.Select(v => (sbyte)v).ToArray();
    }

    static sbyte[] Write(Action<ByteWriter> fields)
    {
        var w = new ByteWriter();
        fields(w);
        return w.ToByteArray();
    }

    public class Vector
    {
        public string name;
        public Action send;
        public string[] sent;
        public override string ToString() { return name; }
    }

    static IEnumerable<Vector> Vectors()
    {
        var marker = new MapDecoration { kind = 7, x = 100, y = 50, number = 3 };
        yield return new Vector { name = "57 outside the world", send = () => { GameSetup.gameState = 10; FeatureServiceA.Request57(5); }, sent = new string[0] };
        yield return new Vector { name = "57 in the world", send = () => { GameSetup.gameState = 9; FeatureServiceA.Request57(5); }, sent = new[] { "57:05" } };
        yield return new Vector { name = "57 in the second map", send = () => { GameSetup.gameState = 11; FeatureServiceA.Request57(0x105); }, sent = new[] { "57:05" } };
        yield return new Vector { name = "-75 kind 0", send = () => FeatureServiceA.RequestMinus75("ab", 9, 0), sent = new[] { "-75:0000026162" } };
        yield return new Vector { name = "-75 kind 1", send = () => FeatureServiceA.RequestMinus75("ab", 9, 1), sent = new[] { "-75:010002616200000009" } };
        yield return new Vector { name = "-74 columns", send = () => FeatureServiceA.RequestMinus74(marker), sent = new[] { "-74:0007040203" } };
        yield return new Vector { name = "-66 columns", send = () => FeatureServiceA.RequestMinus66(marker), sent = new[] { "-66:0007040203" } };
        yield return new Vector { name = "-46 values", send = () => FeatureServiceA.RequestMinus46(2, new[] { 1, 0x1FF }), sent = new[] { "-46:0002000201FF0000" } };
        yield return new Vector { name = "-71", send = () => FeatureServiceA.RequestMinus71(1, 2, 3, 4, 5, 6), sent = new[] { "-71:00010203040506" } };
        yield return new Vector { name = "-14 id", send = () => FeatureServiceA.RequestMinus14(300), sent = new[] { "-14:012C" } };
        yield return new Vector { name = "tables", send = () => { FeatureServiceA.RequestMinus15(); FeatureServiceA.RequestMinus41(); }, sent = new[] { "-15:", "-41:" } };
        yield return new Vector { name = "-104", send = () => FeatureServiceA.RequestMinus104(-2), sent = new[] { "-104:FFFFFFFE" } };
    }

    [TestCaseSource("Vectors")]
    public void RequestBytes(Vector vector)
    {
        vector.send();
        CollectionAssert.AreEqual(vector.sent, Sent());
    }

    [TestCase(new[] { 0, 1, 0, 3, 0, 1, 0x55 }, -1, TestName = "no base id after the data")]
    [TestCase(new[] { 0, 1, 0, 3, 0, 1, 0x55, 9 }, -1, TestName = "one byte is not a base id")]
    [TestCase(new[] { 0, 1, 0, 3, 0, 1, 0x55, 0, 9 }, 9, TestName = "two bytes are the base id")]
    public void ImageEntryReply(int[] payload, int baseId)
    {
        ImageEntry entry = CatalogueHandler.ReadImageEntry(new PayloadReader(new ByteReader(Bytes(payload))));
        Assert.AreEqual(1, entry.id);
        Assert.AreEqual(3, entry.version);
        CollectionAssert.AreEqual(Bytes(0x55), entry.data);
        Assert.AreEqual(baseId, entry.baseId);
    }

    static sbyte[] Template(ByteWriter w, short id, short kind, string name, sbyte b1, short attribute, sbyte group = 0)
    {
        w.WriteShort(id);
        w.WriteInt(100 + id);
        w.WriteShort((short)(200 + id));
        w.WriteShort(kind);
        if (kind == -2)
        {
            w.WriteUTF(name);
            w.WriteByte(b1);
            w.WriteShort(attribute);
        }
        else if (kind == -1)
        {
            w.WriteUTF(name);
            w.WriteByte(b1);
            w.WriteByte(group);
            w.WriteByte(2);
            w.WriteByte(6);
            w.WriteShort(attribute);
            for (int i = 0; i < 15; i++)
            {
                w.WriteShort((short)i);
                w.WriteByte(1);
                w.WriteByte(-1);
            }
        }
        else
        {
            w.WriteShort(attribute);
        }
        return null;
    }

    [Test]
    public void TemplatesIndexByIdAndVariantsTakeTheirBase()
    {
        sbyte[] table = Write(w => {
            w.WriteShort(4);
            Template(w, 0, -1, "walker", 3, 30, 8);
            Template(w, 1, 0, null, 0, 77);
            Template(w, 5, 9, null, 0, 1);
            Template(w, 3, -2, "crate", 4, 40);
        });
        ObjectTemplate[] array = CatalogueManagerA.IndexTemplates(CatalogueManagerA.ParseTemplates(table, false));
        Assert.AreEqual(6, array.Length);
        Assert.IsNull(array[2]);
        Assert.IsNull(array[4]);
        CatalogueManagerA.templates = array;
        CatalogueManagerA.ResolveVariants();
        var variant = (VariantTemplate)array[1];
        Assert.AreEqual(new object[] { "walker", (sbyte)3, (sbyte)8, (short)30, (short)77 },
                        new object[] { variant.name, variant.firstAttribute, variant.group, variant.attribute, variant.ownValue });
        Assert.AreEqual(new[] { 101, 201 }, variant.values);
        Assert.IsNull(array[5].name, "a base outside the array is skipped");
        Assert.AreEqual("walker", CatalogueManagerA.NameOf(variant));
        Assert.AreEqual(6, CatalogueManagerA.FigureAttributeOf(variant));
        Assert.Throws<InvalidCastException>(() => CatalogueManagerA.FigureAttributeOf(array[3]));
        Assert.AreEqual(1, CatalogueManagerA.IndexTemplates(new ListWrapper()).Length, "an empty table");
        // A single template without a count, as the -97 reply carries it.
        sbyte[] single = Write(w => Template(w, 2001, -2, "far", 1, 2));
        Assert.AreEqual("far", ((ObjectTemplate)CatalogueManagerA.ParseTemplates(single, true).ElementAt(0)).name);
    }

    [TestCase(32767, -1)]
    [TestCase(7, 7000)]
    [TestCase(0, 0)]
    [TestCase(-5, -5)]
    public void AreaDurations(int seconds, int millis)
    {
        Assert.AreEqual(millis, CatalogueManagerA.DurationMillis((short)seconds));
    }

    [Test]
    public void ATableCutShortKeepsWhatWasRead()
    {
        sbyte[] table = Write(w => {
            w.WriteShort(3);
            w.WriteShort(1); w.WriteShort(9); w.WriteByte(1); w.WriteByte(2); w.WriteByte(3);
            w.WriteShort(2);
        });
        var list = new ListWrapper();
        Assert.Throws<IndexOutOfRangeException>(() => CatalogueManagerA.ParsePlacements(table, list));
        Assert.AreEqual(1, list.Size());
        Assert.AreEqual(9, ((MapDecoration)list.ElementAt(0)).KindId);
        Assert.AreEqual(0, CatalogueManagerA.ParseImageFrames(Write(w => w.WriteShort(-4))).Size(), "a negative count reads nothing");
    }

    [Test]
    public void VersionsRecordKeepsItsOwnOrder()
    {
        CatalogueManagerA.framesVersion = 1;
        CatalogueManagerA.templatesVersion = 2;
        CatalogueManagerA.textEntriesVersion = 3;
        CatalogueManagerA.objectDefsVersion = 4;
        CatalogueManagerA.placementsVersion = 5;
        CatalogueManagerA.SaveVersions();
        Assert.AreEqual("0000000200000004000000010000000300000005",
                        PlayerPrefs.GetString(CatalogueManagerA.versionsRecord));
        CatalogueManagerA.ResetStatics();
        Assert.IsTrue(CatalogueManagerA.LoadVersions());
        Assert.AreEqual(new[] { 1, 2, 3, 4, 5 },
                        new[] { CatalogueManagerA.framesVersion, CatalogueManagerA.templatesVersion,
                                CatalogueManagerA.textEntriesVersion, CatalogueManagerA.objectDefsVersion,
                                CatalogueManagerA.placementsVersion });
    }

    static void StoreAllTables()
    {
        RecordStore.SaveRecord(CatalogueManagerA.imageFramesRecord, Bytes(0, 0));
        RecordStore.SaveRecord(CatalogueManagerA.templatesRecord, Write(w => { w.WriteShort(2); Template(w, 0, -2, "base", 1, 2); Template(w, 1, 0, null, 0, 5); }));
        RecordStore.SaveRecord(CatalogueManagerA.textEntriesRecord, Bytes(0, 0));
        RecordStore.SaveRecord(CatalogueManagerA.objectDefsRecord, Bytes(0, 0));
        RecordStore.SaveRecord(CatalogueManagerA.placementsRecord, Bytes(0, 0));
        CatalogueManagerA.SaveVersions();
    }

    static ListWrapper ServerImages(params int[] idVersionPairs)
    {
        var list = new ListWrapper();
        for (int i = 0; i < idVersionPairs.Length; i += 2)
            list.AddElement(new ImageEntry((short)idVersionPairs[i], (short)idVersionPairs[i + 1]));
        return list;
    }

    static int Completions()
    {
        return CallJournal.Entries().Count(e => e == "MapScreen.ContinueStart()");
    }

    [Test]
    public void AllCurrentCompletesAtOnceAndResolvesTemplates()
    {
        StoreAllTables();
        RecordStore.SaveRecord(CatalogueManagerA.imageEntriesRecord, Bytes(0, 0));
        GameCanvas.catalogue.Synchronise(new ListWrapper(), 0, 0, 0, 0, 0, 0);
        CollectionAssert.IsEmpty(Sent());
        Assert.AreEqual(1, Completions());
        Assert.AreEqual("base", CatalogueManagerA.GetEntry(1).name);
        Assert.IsNull(CatalogueManagerA.pendingImages);
    }

    [Test]
    public void AChangedImageWaitsForItsReplyAndANewOneIsAppended()
    {
        StoreAllTables();
        CatalogueManagerA.pendingImages.AddElement(new ImageEntry(1, 3) { data = Bytes(1, 2) });
        CatalogueManagerA.SaveImageEntries();
        CatalogueManagerA.ResetStatics();
        GameCanvas.catalogue.Synchronise(ServerImages(1, 4, 2, 1), 0, 0, 0, 0, 0, 0);
        CollectionAssert.AreEqual(new[] { "-14:0001", "-14:0002" }, Sent());
        Assert.AreEqual(2, CatalogueManagerA.pendingCount);
        Assert.AreEqual(3, CatalogueManagerA.FindPendingImage(1).version, "the old entry stays until the reply");
        Assert.AreEqual(2, CatalogueManagerA.pendingImages.Size());
        CatalogueManagerA.OnImageEntry(new ImageEntry(7, 1) { data = Bytes(0) });
        Assert.AreEqual(0, Completions(), "a reply for an image not asked for completes nothing");
    }

    [Test]
    public void ACorruptImageListIsDeletedByItsOwnNameAndCountsAsPresent()
    {
        StoreAllTables();
        // One whole entry, then an entry whose length runs past the record.
        RecordStore.SaveRecord(CatalogueManagerA.imageEntriesRecord,
                               Write(w => {
                                   w.WriteShort(2);
                                   w.WriteShort(1); w.WriteShort(-1); w.WriteInt(1); w.WriteByte(5); w.WriteShort(3);
                                   w.WriteShort(2); w.WriteShort(-1); w.WriteInt(999);
                               }));
        TestLog.Begin();
        GameCanvas.catalogue.Synchronise(ServerImages(1, 3, 2, 3), 0, 0, 0, 0, 0, 0);
        Assert.IsTrue(TestLog.Messages().Any(m => m.Contains("stored image list is unreadable")));
        CollectionAssert.AreEqual(new[] { "-14:0002" }, Sent(), "only the image missing from the list");
        Assert.IsFalse(PlayerPrefs.HasKey(CatalogueManagerA.imageEntriesRecord));
    }

    [Test]
    public void AShortVersionsRecordEndsTheSynchronisation()
    {
        RecordStore.SaveRecord(CatalogueManagerA.versionsRecord, Bytes(0, 0, 0, 1));
        TestLog.Begin();
        GameCanvas.catalogue.Synchronise(ServerImages(1, 1), 0, 0, 0, 0, 0, 0);
        CollectionAssert.IsEmpty(Sent());
        Assert.AreEqual(0, CatalogueManagerA.pendingCount);
        Assert.AreEqual(0, Completions());
        Assert.IsNotEmpty(TestLog.Messages());
    }

    [Test]
    public void APatchIsWrittenOverItsBase()
    {
        var whole = new ImageEntry(1, 1) { data = Bytes(1, 2, 3, 4) };
        var patch = new ImageEntry(2, 1) { data = Bytes(9, 8), baseId = 1 };
        var tooLong = new ImageEntry(3, 1) { data = Bytes(1, 2, 3, 4, 5), baseId = 1 };
        CatalogueManagerA.pendingImages.AddElement(whole);
        CatalogueManagerA.pendingImages.AddElement(patch);
        CatalogueManagerA.pendingCount = 0;
        TestLog.Begin();
        CatalogueManagerA.CompleteIfDone();
        Assert.AreEqual(1, Completions());
        Assert.IsNotNull(CatalogueManagerA.GetRecord(2));
        CatalogueManagerA.ResetStatics();
        Assert.IsTrue(CatalogueManagerA.LoadImageEntries());
        CollectionAssert.AreEqual(Bytes(9, 8, 3, 4), CatalogueManagerA.FindPendingImage(2).data);
        CatalogueManagerA.pendingImages = new ListWrapper();
        CatalogueManagerA.pendingImages.AddElement(new ImageEntry(1, 1) { data = Bytes(1, 2, 3, 4) });
        CatalogueManagerA.pendingImages.AddElement(tooLong);
        CatalogueManagerA.pendingCount = 0;
        Assert.Throws<InvalidOperationException>(CatalogueManagerA.CompleteIfDone);
        Assert.IsNull(CatalogueManagerA.GetRecord(1), "nothing is published");
    }

    [Test]
    public void OnDemandImagesAskOnceAndTheSweepRemovesOne()
    {
        CachedImage first = CatalogueManagerA.GetImage(5);
        Assert.AreSame(first, CatalogueManagerA.GetImage(5));
        Assert.AreEqual(-1, first.lastUse);
        CollectionAssert.AreEqual(new[] { "-80:0005" }, Sent());
        CatalogueManagerA.GetImageMain(6);
        CollectionAssert.AreEqual(new[] { "-80:0005", "-98:0006" }, Sent());

        now = 1000 * 1000;
        CatalogueManagerA.images = new KeyedTable();
        int[] uses = { 1000, 799, 700, 990, -1 };
        for (int i = 0; i < uses.Length; i++)
            CatalogueManagerA.images.Put(i.ToString(), new CachedImage { lastUse = uses[i] });
        CatalogueManagerA.SweepImageCaches();
        Assert.AreEqual(5, CatalogueManagerA.images.Count, "five are left alone");
        CatalogueManagerA.images.Put("5", new CachedImage { lastUse = 999 });
        CatalogueManagerA.SweepImageCaches();
        Assert.AreEqual(5, CatalogueManagerA.images.Count);
        Assert.IsTrue(CatalogueManagerA.images.Get("1") == null ^ CatalogueManagerA.images.Get("2") == null);
    }

    [Test]
    public void TemplatesFromTwoThousandAreFetchedOnce()
    {
        CatalogueManagerA.templates = new ObjectTemplate[2000];
        Assert.IsNull(CatalogueManagerA.GetEntry(1999));
        ObjectTemplate placeholder = CatalogueManagerA.GetEntry(2000);
        Assert.AreEqual(-1, placeholder.id);
        Assert.AreSame(placeholder, CatalogueManagerA.GetEntry(2000));
        CollectionAssert.AreEqual(new[] { "-97:07D0" }, Sent());
        Assert.IsTrue(CatalogueManagerA.IsRoundValue(30));
        Assert.IsFalse(CatalogueManagerA.IsRoundValue(35) || CatalogueManagerA.IsRoundValue(60));
    }

    // An id the table does not hold is a missing record and a log line; what
    // reads through a missing base falls back instead of throwing.
    [Test]
    public void AnIdOutsideTheTableIsAMissingRecord()
    {
        var variant = new VariantTemplate { id = 2, kind = 7, name = "own" };
        CatalogueManagerA.templates = new ObjectTemplate[] { null, new SimpleTemplate { id = 1 }, variant };
        foreach (short id in new short[] { -1, -32768, 3, 1999 })
        {
            TestLog.Begin();
            Assert.IsNull(CatalogueManagerA.GetEntry(id), id.ToString());
            Assert.IsTrue(TestLog.Messages().Any(l => l.Contains("no catalogue record " + id + " ")), id.ToString());
        }
        Assert.AreEqual(1, CatalogueManagerA.GetEntry(1).id);
        Assert.AreEqual("own", CatalogueManagerA.NameOf(variant));
        Assert.AreEqual(0, CatalogueManagerA.FigureAttributeOf(variant));
        CatalogueManagerA.templates = null;
        Assert.IsNull(CatalogueManagerA.GetEntry(0), "nothing loaded yet");
        CollectionAssert.IsEmpty(Sent(), "no request for an id below the remote range");
    }

    [Test]
    public void TheAccountRecordHoldsNoPassword()
    {
        GameCanvas.accountName = "ann";
        GameCanvas.accountPassword = "s3cr3t-pw";
        GameCanvas.accountSetting = 2;
        CatalogueManagerA.SaveAccount();
        string stored = PlayerPrefs.GetString(CatalogueManagerA.accountRecord);
        StringAssert.DoesNotContain(RecordStore.EncodeHex(System.Text.Encoding.UTF8.GetBytes("s3cr3t-pw")), stored);
        GameCanvas.ResetStatics();
        CatalogueManagerA.LoadAccount();
        Assert.AreEqual(new object[] { "ann", "s3cr3t-pw", (sbyte)2 },
                        new object[] { GameCanvas.accountName, GameCanvas.accountPassword, GameCanvas.accountSetting });
    }

    [TestCase(new byte[] { 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13 }, TestName = "a PNG cut in its header")]
    [TestCase(new byte[] { 0xFF, 0xD8, 0xFF, 0xD9 }, TestName = "a JPEG without a frame")]
    [TestCase(new byte[] { 0x47, 0x49, 0x46, 0x38, 0x39, 0x61 }, TestName = "a GIF")]
    [TestCase(new byte[0], TestName = "nothing")]
    public void BadImagesAreRefused(byte[] bytes)
    {
        Assert.IsNull(GameImage.CreateFromEncoded(bytes));
    }
}

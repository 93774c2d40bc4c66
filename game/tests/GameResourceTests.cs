// Every resource of the game's manifest, loaded by name from the built game
// data folder the way the game loads it: fonts as fonts, images as PNG bytes
// decoded at their size, tables as their bytes. The list comes from the
// folder's generator (one line a resource), named by KAVRA_GAME_RESOURCES.
using System;
using System.Collections.Generic;
using System.IO;
using KavraEngine;
using NUnit.Framework;

[TestFixture]
public class GameResourceTests
{
    static string[][] Listed(string kind)
    {
        string path = Environment.GetEnvironmentVariable("KAVRA_GAME_RESOURCES");
        Assert.IsNotNull(path, "KAVRA_GAME_RESOURCES names the resource list");
        var found = new List<string[]>();
        foreach (string line in File.ReadAllLines(path))
        {
            string[] fields = line.Split(' ');
            if (fields[0] == kind)
                found.Add(fields);
        }
        return found.ToArray();
    }

    [Test]
    public void FontsLoadByName()
    {
        string[][] fonts = Listed("font");
        Assert.AreEqual(16, fonts.Length);
        foreach (string[] font in fonts)
            Assert.IsInstanceOf<Font>(Resources.Load(font[1]), font[1]);
    }

    [Test]
    public void ImagesDecodeAtTheirSizeForEachScale()
    {
        string[][] images = Listed("image");
        // 17 shared images, 117 of the display profiles, 12 of the list
        // screen, popups, wheel and arrival, 2 of the weather, 30 of the
        // hall, 26 of the hub, 16 of the world map, payment, stat icons
        // and touch entry, the room's buttons, 5 of the player card, 3 of
        // the action menu and 3 of the condition bar, at each of two scales.
        Assert.AreEqual(486, images.Length);
        foreach (string[] image in images)
        {
            var bytes = Resources.Load(image[1]) as TextAsset;
            Assert.IsNotNull(bytes, image[1]);
            var texture = new Texture2D(2, 2);
            Assert.IsTrue(texture.LoadImage(bytes.bytes), image[1]);
            Assert.AreEqual(int.Parse(image[2]), texture.width, image[1]);
            Assert.AreEqual(int.Parse(image[3]), texture.height, image[1]);
        }
    }

    // Each sound is a clip of its generated WAV's length; one plays on the
    // host's audio source.
    [Test]
    public void SoundsLoadAsClipsOfTheirLength()
    {
        string[][] sounds = Listed("sound");
        Assert.AreEqual(48, sounds.Length);
        foreach (string[] sound in sounds)
        {
            var clip = Resources.Load(sound[1]) as AudioClip;
            Assert.IsNotNull(clip, sound[1]);
            Assert.IsTrue(clip.isReadyToPlay, sound[1]);
            Assert.AreEqual(double.Parse(sound[2]), clip.length, 0.002, sound[1]);
            Assert.AreEqual(1, clip.channels, sound[1]);
            Assert.AreEqual(11025, clip.frequency, sound[1]);
        }
    }

    // The sound bank plays through the host's source once the host has
    // started: every registered sound finds its clip, of the listed length.
    [Test]
    public void TheSoundBankPlaysThroughTheHostsSource()
    {
        GameObject host = GameObject.Find("GameHost");
        Assert.IsNotNull(host, "the start-up scene's host");
        GameHost.instance = host.GetComponent<GameHost>();
        SoundBank.ResetStatics();
        SoundBank.Init();
        var mixer = SoundBank.mixer as SourceMixer;
        Assert.IsNotNull(mixer, "the host's source is the mixer");
        Assert.AreSame(host.GetComponent<AudioSource>(), mixer.source);
        foreach (KeyValuePair<int, SoundClip> entry in SoundBank.table)
        {
            AudioClip clip = entry.Value.Audio();
            Assert.IsNotNull(clip, entry.Value.name);
            Assert.AreEqual(entry.Value.lengthMillis, clip.length * 1000f, 2f, entry.Value.name);
        }
        SoundBank.MusicVolume = 0.5f;
        Assert.AreEqual(0.5f, mixer.source.volume);
        SoundBank.Play(0);
        Assert.IsTrue(SoundBank.table[0].started);
        SoundBank.StopMusic();
        Assert.IsNull(new SoundClip("sounds/none", 100).Audio());
        SoundBank.ResetStatics();
    }

    // The start-up scene's host carries the audio source the game's sounds
    // play on: a one-shot plays at the source's volume until Stop.
    [Test]
    public void TheHostsAudioSourcePlaysAndStops()
    {
        GameObject host = GameObject.Find("GameHost");
        Assert.IsNotNull(host, "the start-up scene's host");
        var source = host.GetComponent<AudioSource>();
        Assert.IsNotNull(source, "the host's audio source");
        Assert.IsFalse(source.isPlaying);
        source.volume = 2f;
        Assert.AreEqual(1f, source.volume, "kept in 0..1");
        source.volume = 0.25f;
        Assert.AreEqual(0.25f, source.volume);

        var clip = Resources.Load(Listed("sound")[0][1]) as AudioClip;
        source.PlayOneShot(clip, 1f);
        source.PlayOneShot(null, 1f); // nothing plays, no error
        source.clip = clip;
        source.Play();
        Assert.IsTrue(source.isPlaying);
        Assert.AreSame(clip, source.clip);
        source.time = 0.1f;
        Assert.AreEqual(0.1f, source.time, 0.001f);
        Assert.AreEqual(1102, source.timeSamples, 1);
        source.pitch = float.NaN; // refused with a warning
        Assert.AreEqual(1f, source.pitch);
        source.Stop();
        Assert.IsFalse(source.isPlaying);
        source.PlayDelayed(0.5f);
        Assert.IsTrue(source.isPlaying);
        source.Stop();
        source.clip = null;
        Assert.IsNull(source.clip);

        // A clip the script fills, played on the host.
        AudioClip made = AudioClip.Create("made", 100, 1, 8000, false, false);
        Assert.AreEqual(100, made.samples);
        Assert.AreEqual(8000, made.frequency);
        Assert.IsTrue(made.SetData(new[] { 0.5f, -0.25f }, 10));
        var samples = new float[3];
        Assert.IsTrue(made.GetData(samples, 9));
        Assert.AreEqual(new[] { 0f, 0.5f, -0.25f }, samples);
        Assert.Throws<ArgumentException>(() => made.SetData(samples, 100));
        Assert.Throws<ArgumentException>(() => made.SetData(new float[0], 0));
        source.PlayOneShot(made, 0.5f);
        source.Stop();

        AudioListener.pause = true;
        Assert.IsTrue(AudioListener.pause);
        double held = AudioSettings.dspTime;
        Assert.AreEqual(held, AudioSettings.dspTime);
        AudioListener.pause = false;
        AudioListener.volume = 0.5f;
        Assert.AreEqual(0.5f, AudioListener.volume);
        AudioListener.volume = 1f;
        Assert.Throws<NullReferenceException>(() => new AudioSource().Stop());
    }

    [Test]
    public void TablesHoldTheirBytes()
    {
        string[][] tables = Listed("table");
        CollectionAssert.Contains(Array.ConvertAll(tables, t => t[1]), "StartupTable");
        foreach (string[] table in tables)
        {
            var asset = Resources.Load(table[1]) as TextAsset;
            Assert.IsNotNull(asset, table[1]);
            Assert.AreEqual(int.Parse(table[2]), asset.bytes.Length, table[1]);
        }
        // Big-endian: the start-up table's first value is its count.
        byte[] startup = (Resources.Load("StartupTable") as TextAsset).bytes;
        Assert.AreEqual(startup.Length / 4 - 1, (startup[0] << 24) | (startup[1] << 16) | (startup[2] << 8) | startup[3]);
    }

    // The game's own reader over the same resources: the start-up table's
    // count and values, and a clear refusal of what is not a table.
    [Test]
    public void TheGameReadsItsTables()
    {
        DataInput input = DataInput.Open("StartupTable");
        int count = input.ReadInt();
        Assert.AreEqual(6, count);
        var values = new int[count];
        for (int i = 0; i < count; i++)
            values[i] = input.ReadInt();
        Assert.AreEqual(0, input.Read(), "past the end");
        Assert.AreEqual(new[] { 0, 0, 0, 0, 0, 10 }, values);

        Assert.Throws<ArgumentException>(() => DataInput.Open("no such table"));
        string font = Listed("font")[0][1];
        Assert.Throws<InvalidCastException>(() => new ByteReader(font));
    }
}

// The game's sounds by id, played through the host's one audio source: as
// one-shot effects or as the music, with the flags through which the canvas
// fades the volume. Each record keeps its resource name and length, so the
// timing rules run the same whether or not a source plays them.
using System.Collections.Generic;
using KavraEngine;

// One registered sound: its resource, its clip's length and its last start.
public class SoundClip
{
    public readonly string name;
    public readonly long lengthMillis;
    public long startTime;
    public bool started;

    public SoundClip(string name, long lengthMillis)
    {
        this.name = name;
        this.lengthMillis = lengthMillis;
    }

    AudioClip audio;
    bool audioMissing;

    // Started and its clip has not run out once since.
    public bool IsPlaying(long now)
    {
        return started && now - startTime < lengthMillis;
    }

    // The engine clip of the resource, loaded on first use; null (logged
    // once) when the data has no such clip.
    public AudioClip Audio()
    {
        if (audio == null && !audioMissing)
        {
            audio = Resources.Load(name) as AudioClip;
            if (audio == null)
            {
                audioMissing = true;
                Debug.LogWarning("SoundBank: the audio clip \"" + name + "\" is not in the data.");
            }
        }
        return audio;
    }
}

// The audio source the game's sound goes through.
public interface GameMixer
{
    float Volume { get; set; }
    // One play of the clip over whatever plays.
    void PlayOneShot(SoundClip clip, float volume);
    // Everything the source plays.
    void Stop();
}

// This platform's source: no output; it keeps its volume.
public class SilentMixer : GameMixer
{
    public float Volume { get; set; }
    public SilentMixer() { Volume = 1f; }
    public void PlayOneShot(SoundClip clip, float volume) {}
    public void Stop() {}
}

// The host object's audio source.
public class SourceMixer : GameMixer
{
    public readonly AudioSource source;

    public SourceMixer(AudioSource source)
    {
        this.source = source;
    }

    public float Volume
    {
        get { return source.volume; }
        set { source.volume = value; }
    }

    public void PlayOneShot(SoundClip clip, float volume)
    {
        AudioClip audio = clip.Audio();
        if (audio != null)
            source.PlayOneShot(audio, volume);
    }

    public void Stop()
    {
        source.Stop();
    }
}

public static class SoundBank
{
    public const int FirstMusicId = 80;
    public const int LastMusicId = 85;

    struct SoundEntry
    {
        public readonly int id;
        public readonly string name;
        public readonly long lengthMillis;
        public SoundEntry(int id, string name, long lengthMillis)
        {
            this.id = id;
            this.name = name;
            this.lengthMillis = lengthMillis;
        }
    }

    // The 48 sounds, as the game data's manifest makes them.
    static readonly SoundEntry[] registered = {
        new SoundEntry(0, "sounds/effect00", 200),
        new SoundEntry(1, "sounds/effect01", 1100),
        new SoundEntry(2, "sounds/effect02", 600),
        new SoundEntry(3, "sounds/effect03", 1500),
        new SoundEntry(4, "sounds/effect04", 1000),
        new SoundEntry(5, "sounds/effect05", 500),
        new SoundEntry(6, "sounds/effect06", 1400),
        new SoundEntry(7, "sounds/effect07", 900),
        new SoundEntry(8, "sounds/effect08", 400),
        new SoundEntry(9, "sounds/effect09", 1300),
        new SoundEntry(10, "sounds/effect10", 800),
        new SoundEntry(11, "sounds/effect11", 300),
        new SoundEntry(30, "sounds/effect30", 600),
        new SoundEntry(31, "sounds/effect31", 1500),
        new SoundEntry(32, "sounds/effect32", 1000),
        new SoundEntry(33, "sounds/effect33", 500),
        new SoundEntry(34, "sounds/effect34", 1400),
        new SoundEntry(35, "sounds/effect35", 900),
        new SoundEntry(36, "sounds/effect36", 400),
        new SoundEntry(37, "sounds/effect37", 1300),
        new SoundEntry(38, "sounds/effect38", 800),
        new SoundEntry(39, "sounds/effect39", 300),
        new SoundEntry(40, "sounds/effect40", 1200),
        new SoundEntry(41, "sounds/effect41", 700),
        new SoundEntry(42, "sounds/effect42", 200),
        new SoundEntry(43, "sounds/effect43", 1100),
        new SoundEntry(44, "sounds/effect44", 600),
        new SoundEntry(45, "sounds/effect45", 1500),
        new SoundEntry(46, "sounds/effect46", 1000),
        new SoundEntry(47, "sounds/effect47", 500),
        new SoundEntry(48, "sounds/effect48", 1400),
        new SoundEntry(49, "sounds/effect49", 900),
        new SoundEntry(50, "sounds/effect50", 400),
        new SoundEntry(51, "sounds/effect51", 1300),
        new SoundEntry(52, "sounds/effect52", 800),
        new SoundEntry(53, "sounds/effect53", 300),
        new SoundEntry(54, "sounds/effect54", 1200),
        new SoundEntry(56, "sounds/effect56", 200),
        new SoundEntry(70, "sounds/effect70", 200),
        new SoundEntry(71, "sounds/effect71", 1100),
        new SoundEntry(72, "sounds/effect72", 600),
        new SoundEntry(73, "sounds/effect73", 1500),
        new SoundEntry(80, "sounds/music80", 10000),
        new SoundEntry(81, "sounds/music81", 14000),
        new SoundEntry(82, "sounds/music82", 18000),
        new SoundEntry(83, "sounds/music83", 22000),
        new SoundEntry(84, "sounds/music84", 26000),
        new SoundEntry(85, "sounds/music85", 30000),
    };

    public static Dictionary<int, SoundClip> table;
    public static GameMixer mixer = new SilentMixer();
    public static bool fadeInActive;
    public static bool fadeOutRequested;

    // The host source's volume, which the canvas's fades step.
    public static float MusicVolume
    {
        get { return mixer.Volume; }
        set { mixer.Volume = value; }
    }

    public static void Init()
    {
        if (!GameHost.fullFeatureDevice)
            return;
        table = new Dictionary<int, SoundClip>();
        RuntimeUtil.Log("SoundBank: registering " + registered.Length + " sounds");
        foreach (SoundEntry entry in registered)
            table[entry.id] = new SoundClip(entry.name, entry.lengthMillis);
        AudioSource source = GameHost.instance != null ? GameHost.instance.GetComponent<AudioSource>() : null;
        if (source != null)
            mixer = new SourceMixer(source);
    }

    // The clip record of a registered resource name, or null.
    public static SoundClip Find(string resourceName)
    {
        foreach (SoundEntry entry in registered)
            if (entry.name == resourceName)
                return new SoundClip(entry.name, entry.lengthMillis);
        return null;
    }

    static bool MayPlay()
    {
        if (!GameHost.fullFeatureDevice || table == null)
            return false;
        return OptionsDialog.Existing() == null || OptionsDialog.MusicVolumePercent() != 0;
    }

    // An id that is not registered is a KeyNotFoundException.
    public static void Play(int id)
    {
        if (!MayPlay())
            return;
        fadeInActive = true;
        PlayEntry(table[id]);
    }

    public static void PlayMusic(int id)
    {
        if (!MayPlay())
            return;
        fadeInActive = true;
        mixer.Volume = 1f;
        SoundClip entry = table[id];
        if (entry.IsPlaying(GameClock.Millis()))
            return;
        StopMusic();
        PlayEntry(entry);
    }

    static void PlayEntry(SoundClip entry)
    {
        RuntimeUtil.Log("SoundBank: play " + entry.name);
        long now = GameClock.Millis();
        if (entry.IsPlaying(now))
        {
            Debug.LogWarning("SoundBank: " + entry.name + " is still playing.");
            return;
        }
        mixer.PlayOneShot(entry, 1f);
        entry.startTime = now;
        entry.started = true;
    }

    public static void StopMusic()
    {
        if (!GameHost.fullFeatureDevice)
            return;
        mixer.Stop();
        if (table == null)
            return;
        for (int id = FirstMusicId; id <= LastMusicId; id++)
        {
            SoundClip music;
            if (table.TryGetValue(id, out music))
                music.started = false;
        }
    }

    public static void SetVolume(float volume)
    {
        mixer.Volume = volume;
    }

    public static void ResetStatics()
    {
        table = null;
        mixer = new SilentMixer();
        fadeInActive = fadeOutRequested = false;
    }
}

// Twenty numbered slots, each a clip and a channel of the mixer, usable from
// any thread through a hand-off to the main thread.
public static class AudioChannels
{
    public const int SlotCount = 20;
    public const int LoadRequest = 2, PlayRequest = 3, StopRequest = 4;
    // 100 waits of 5 ms: 0.5 s.
    public const int WaitSteps = 100;

    static readonly MainThreadSlot slot = new MainThreadSlot();
    static int requestSlot;
    static string requestName;
    static float requestVolume;
    public static readonly SoundClip[] clips = new SoundClip[SlotCount];
    // The slots that have a channel (a loaded clip's source).
    public static readonly bool[] channels = new bool[SlotCount];

    public static void Load(string resourceName, int index)
    {
        CheckSlot(index);
        if (GameHost.IsMainThread())
            LoadNow(resourceName, index);
        else
            Request(LoadRequest, index, resourceName, 0f);
    }

    public static void PlayOneShot(float volume, int index)
    {
        CheckSlot(index);
        if (GameHost.IsMainThread())
            PlayNow(volume, index);
        else
            Request(PlayRequest, index, null, volume);
    }

    public static void Stop(int index)
    {
        CheckSlot(index);
        if (GameHost.IsMainThread())
            StopNow(index);
        else
            Request(StopRequest, index, null, 0f);
    }

    static void CheckSlot(int index)
    {
        if (index < 0 || index >= SlotCount)
            throw new System.ArgumentOutOfRangeException("index", "An audio channel is numbered 0 to 19.");
    }

    // A name that is no registered sound is an InvalidCastException, as a
    // resource of another kind is.
    static void LoadNow(string resourceName, int index)
    {
        SoundClip clip = SoundBank.Find(resourceName);
        if (clip == null)
            throw new System.InvalidCastException("The resource \"" + resourceName + "\" is not an audio clip.");
        clips[index] = clip;
        channels[index] = true;
    }

    static void PlayNow(float volume, int index)
    {
        if (channels[index] && clips[index] != null)
            SoundBank.mixer.PlayOneShot(clips[index], volume);
    }

    static void StopNow(int index)
    {
        if (channels[index])
            SoundBank.mixer.Stop();
    }

    static void Request(int request, int index, string name, float volume)
    {
        if (!slot.TryClaim())
        {
            if (request == LoadRequest)
                Debug.LogError("AudioChannels: loading \"" + name + "\" is refused; \"" + requestName + "\" is pending.");
            else
                Debug.LogError("AudioChannels: a request is still pending.");
            return;
        }
        requestSlot = index;
        requestName = name;
        requestVolume = volume;
        slot.Post(request);
        int steps = slot.WaitIdle(WaitSteps);
        if (steps < 0)
            Debug.LogError("AudioChannels: the main thread did not serve the request within 0.5 s.");
        else
            RuntimeUtil.Log("AudioChannels: served after " + steps * MainThreadSlot.StepMillis + " ms");
    }

    public static void Pump()
    {
        int request = slot.Take();
        if (request == 0)
            return;
        try
        {
            if (request == LoadRequest)
                LoadNow(requestName, requestSlot);
            else if (request == PlayRequest)
                PlayNow(requestVolume, requestSlot);
            else if (request == StopRequest)
                StopNow(requestSlot);
        }
        catch (System.Exception e)
        {
            RuntimeUtil.LogException(e);
        }
        slot.Finish();
    }

    public static void ResetStatics()
    {
        slot.Reset();
        for (int i = 0; i < SlotCount; i++)
        {
            clips[i] = null;
            channels[i] = false;
        }
    }
}

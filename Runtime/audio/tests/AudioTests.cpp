/*
 * Plays WAV files built in memory through the audio module and compares single mixed samples with
 * the values that volumes, delays and pauses predict. The fixture brings the module up and down
 * around each test and switches the system to manual mixing, so the mix moves on by the frames a
 * test asks for. Mixed frames are interleaved stereo: frame n starts at index 2 * n. Times written
 * as frame counts rest on 48000 frames a second. Where a test expects a delay to begin or a
 * finished sound to be dropped, it must call GetIAudio()->Update() itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/audio/AudioManager.h"
#include "Runtime/audio/AudioModule.h"
#include "Runtime/audio/AudioSource.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Object.h"
#include "Runtime/player/ModuleInterfaces.h"

namespace
{
// Appends the low `bytes` bytes of value, lowest first, as WAV wants them whatever the host's
// order: 0x1234 in 2 bytes gives 34 12. Higher bytes are dropped, so a negative sample keeps its
// two's complement form at 16 or 24 bits.
void Put(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(char((value >> (8 * i)) & 0xff));
}

// A WAV file of `frames` frames whose sample n (every channel) is value(n).
template<class Fn>
std::string MakeWav(int rate, int channels, int bits, int frames, Fn value, int tag = 1)
{
    // The samples are built before the header because two of its size fields depend on them.
    std::string data;
    for (int n = 0; n < frames; ++n)
        for (int c = 0; c < channels; ++c)
        {
            const float v = value(n);
            // Tag 3 stores the float's own bits, 4 bytes whatever `bits` says, so callers pass 32
            // with it. Integer samples of 8 bits are unsigned around 128 (0.5 becomes 64 + 128 =
            // 192); wider ones are signed (0.5 at 16 bits becomes 16384).
            if (tag == 3)
            {
                uint32_t raw;
                std::memcpy(&raw, &v, 4);
                Put(data, raw, 4);
            }
            else if (bits == 8)
                Put(data, uint32_t(int(std::lround(v * 127)) + 128), 1);
            else
                Put(data, uint32_t(int32_t(std::lround(v * ((1 << (bits - 1)) - 1)))), bits / 8);
        }
    std::string wav = "RIFF";
    // The 36 counts what follows this field besides the samples: 4 bytes of "WAVE", 24 of the
    // format chunk and 8 of the data chunk's header.
    Put(wav, uint32_t(36 + data.size()), 4);
    wav += "WAVEfmt ";
    Put(wav, 16, 4);
    Put(wav, uint32_t(tag), 2);
    Put(wav, uint32_t(channels), 2);
    Put(wav, uint32_t(rate), 4);
    // Bytes per second, then bytes per frame: 48000 Hz, 2 channels and 16 bits give 192000 and 4.
    Put(wav, uint32_t(rate * channels * bits / 8), 4);
    Put(wav, uint32_t(channels * bits / 8), 2);
    Put(wav, uint32_t(bits), 2);
    wav += "data";
    Put(wav, uint32_t(data.size()), 4);
    return wav + data;
}

// The same level at each frame, so a test can read the product of the volumes wherever it looks.
float Constant(int)
{
    return 0.5f;
}

class AudioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Static because gtest builds a new fixture object for each test, while the class
        // registration lasts for the whole process and is done once.
        static bool registered = false;
        if (!registered)
        {
            registered = true;
            RegisterEngineClasses();
            RegisterAudioClasses();
            InitAllClassRecords();
            BuildMessageTable();
            RunClassInitializeCallbacks();
        }
        InitializeAudioModule();
        Manager().GetSystem()->SetManualMixing(true);
    }
    void TearDown() override
    {
        // Newest first, and by id rather than by pointer: an object the test already destroyed is
        // no longer found and is skipped. This comes before the module's cleanup, so sources and
        // clips go while the module is still up.
        for (auto it = m_IDs.rbegin(); it != m_IDs.rend(); ++it)
            if (Object* o = FindObjectByInstanceID(*it))
                DestroyObjectImmediate(o, true);
        CleanupAudioModule();
    }

    static AudioManager& Manager() { return *GetAudioManagerPtr(); }

    // The id is recorded before the load, so a clip whose bytes are refused is still destroyed in
    // TearDown.
    AudioClip* NewClip(const std::string& bytes, const char* name = "clip")
    {
        AudioClip* clip = NewObjectFromCode<AudioClip>();
        m_IDs.push_back(clip->GetInstanceID());
        clip->SetName(name);
        clip->LoadFromMemory(bytes.data(), bytes.size(), false, AudioKit::kSoundTypeWav, 0);
        return clip;
    }

    AudioSource* NewSource()
    {
        Kavra::GameObject* go = CreateGameObjectWithHideFlags("host", true, 0, "Transform", "AudioSource", nullptr);
        m_IDs.push_back(go->GetInstanceID());
        return go->QueryComponent<AudioSource>();
    }

    // The next `frames` stereo frames of the mix.
    std::vector<float> Mix(int frames)
    {
        std::vector<float> out(size_t(frames) * 2);
        EXPECT_EQ(Manager().GetSystem()->Mix(out.data(), frames), AudioKit::kOK);
        return out;
    }

    // The largest magnitude over both channels; exactly 0 means that the whole stretch was silent.
    static float Peak(const std::vector<float>& mix)
    {
        float peak = 0;
        for (float s : mix)
            peak = std::max(peak, std::fabs(s));
        return peak;
    }

    // Ids in order of creation. A test that makes objects without the helpers has to add them here
    // itself.
    std::vector<int> m_IDs;
};

TEST_F(AudioTest, ClipLengthSamplesAndRateComeFromItsWav)
{
    struct Case
    {
        int rate, channels, bits, tag, frames;
    };
    // 5513 frames at 11025 Hz last 0.50005 s, a length that is not a round number. The other rows
    // cover 8-bit, 24-bit and float samples and two channels.
    const Case cases[] = {
        {11025, 1, 16, 1, 5513}, {48000, 2, 16, 1, 48000}, {22050, 1, 8, 1, 2205},
        {44100, 2, 24, 1, 441},  {48000, 1, 32, 3, 24000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.bits) + " bits");
        AudioClip* clip = NewClip(MakeWav(c.rate, c.channels, c.bits, c.frames, Constant, c.tag));
        ASSERT_TRUE(clip->HasSound());
        EXPECT_NEAR(clip->GetLengthSeconds(), double(c.frames) / c.rate, 0.001);
        EXPECT_EQ(clip->GetSampleCount(), unsigned(c.frames));
        EXPECT_EQ(clip->GetFrequency(), c.rate);
        EXPECT_EQ(clip->GetChannelCount(), c.channels);
    }
}

// Source volume times the one-shot's scale times the listener volume; two
// one-shots add up; Stop silences both.
TEST_F(AudioTest, OneShotsMixAtTheirVolumeAndStopSilencesThem)
{
    // 4800 frames outlast the 560 mixed below, so the silence at the end comes from Stop and not
    // from the clip running out.
    AudioClip* clip = NewClip(MakeWav(48000, 1, 16, 4800, Constant));
    AudioSource* source = NewSource();
    source->SetVolume(0.5f);
    source->PlayOneShot(*clip, 0.8f);
    std::vector<float> mix = Mix(256);
    // 0.5 * 0.5 * 0.8 is 0.2. Index 0 is the first channel of the first frame and 511 the second
    // channel of the last, so the mono clip must reach both sides at the same level.
    EXPECT_NEAR(mix[0], 0.5f * 0.5f * 0.8f, 1e-3);
    EXPECT_NEAR(mix[511], 0.5f * 0.5f * 0.8f, 1e-3);

    source->PlayOneShot(*clip, 0.2f);
    EXPECT_NEAR(Mix(16)[0], 0.5f * 0.5f * (0.8f + 0.2f), 1e-3);
    EXPECT_EQ(source->GetOneShotCount(), 2);

    Manager().SetVolume(0.5f);
    // The sum of 0.25 is halved to 0.125; doubling the source volume brings it back to 0.25.
    EXPECT_NEAR(Mix(16)[0], 0.5f * 0.5f * 0.5f, 1e-3);
    source->SetVolume(1.0f); // reaches the playing one-shots
    EXPECT_NEAR(Mix(16)[0], 0.5f * 0.5f, 1e-3);

    source->Stop(true);
    EXPECT_EQ(source->GetOneShotCount(), 0);
    EXPECT_EQ(Peak(Mix(256)), 0.0f);
}

// A one-shot that ran out leaves the source at the next update.
TEST_F(AudioTest, AFinishedOneShotIsForgotten)
{
    AudioClip* clip = NewClip(MakeWav(48000, 1, 16, 100, Constant));
    AudioSource* source = NewSource();
    source->PlayOneShot(*clip, 1.0f);
    // Mixes past the clip's 100 frames: 99 is the last to sound, 100 is already silent.
    std::vector<float> mix = Mix(200);
    EXPECT_NEAR(mix[2 * 99], 0.5f, 1e-3);
    EXPECT_EQ(mix[2 * 100], 0.0f);
    GetIAudio()->Update();
    EXPECT_EQ(source->GetOneShotCount(), 0);
}

// The player's pause holds every sound and audio time; resuming continues
// where the sound stopped.
TEST_F(AudioTest, PauseHoldsSoundAndAudioTimeAndResumeContinues)
{
    // A ramp, so that a sample's value tells which frame it came from: frame 1000 holds about
    // 0.0208.
    AudioClip* clip = NewClip(MakeWav(48000, 1, 16, 48000, [](int n) { return n / 48000.0f; }));
    AudioSource* source = NewSource();
    source->SetClip(clip);
    source->Play();
    source->PlayOneShot(*clip, 1.0f);
    Mix(1000);
    const double before = Manager().GetDSPTime();
    EXPECT_NEAR(before, 1000.0 / 48000, 1e-9);

    GetIAudio()->SetPause(true);
    GetIAudio()->SetPause(true); // a second pause changes nothing
    // IsPlaying stays true under the player's pause, although nothing sounds.
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(Peak(Mix(4800)), 0.0f);
    EXPECT_EQ(Manager().GetDSPTime(), before);

    GetIAudio()->SetPause(false);
    EXPECT_EQ(Manager().GetDSPTime(), before);
    std::vector<float> mix = Mix(1);
    // Main channel and one-shot both at frame 1000.
    EXPECT_NEAR(mix[0], 2 * 1000 / 48000.0f, 1e-3);
}

// A delayed start sounds that many seconds after the update that sets its
// clock; a pause in between moves the start later by the time paused.
TEST_F(AudioTest, DelayedStartsWaitAndPausesMoveThemLater)
{
    AudioClip* clip = NewClip(MakeWav(48000, 1, 16, 48000, Constant));
    AudioSource* source = NewSource();
    source->SetClip(clip);
    source->Play(-0.01); // 480 frames
    EXPECT_EQ(Peak(Mix(100)), 0.0f) << "silent until the update sets the clock";
    GetIAudio()->Update();
    // One frame more than the delay: 0 to 479 are silent and 480 is the first of the clip.
    std::vector<float> mix = Mix(481);
    EXPECT_EQ(mix[2 * 479], 0.0f);
    EXPECT_NEAR(mix[2 * 480], 0.5f, 1e-3);

    source->Stop(true);
    source->Play(-0.01);
    GetIAudio()->Update();
    // 100 of the 480 frames pass before the pause. The 4800 mixed during it must not count, which
    // leaves 380.
    Mix(100);
    GetIAudio()->SetPause(true);
    Mix(4800);
    GetIAudio()->SetPause(false);
    mix = Mix(381);
    EXPECT_EQ(mix[2 * 379], 0.0f) << "380 frames of the delay were left at the pause";
    EXPECT_NEAR(mix[2 * 380], 0.5f, 1e-3);

    // An end time: the clip stops there.
    source->SetScheduledEndTime(Manager().GetDSPTime() + 0.001); // 48 frames on
    // Frames 0 to 47 still sound; frame 48 is the first past the end time.
    mix = Mix(49);
    EXPECT_NEAR(mix[2 * 47], 0.5f, 1e-3);
    EXPECT_EQ(mix[2 * 48], 0.0f);
    GetIAudio()->Update();
    EXPECT_FALSE(source->IsPlaying());
}

// A script's clip: silent floats it writes and reads back, cut with a
// warning where they run past the end; a 16-bit clip keeps 16-bit values.
TEST_F(AudioTest, ScriptClipsHoldTheSamplesWrittenAndPlayThem)
{
    AudioClip* clip = NewObjectFromCode<AudioClip>();
    m_IDs.push_back(clip->GetInstanceID());
    ASSERT_TRUE(clip->InitScriptClip("tone", 100, 2, 48000, false));
    EXPECT_EQ(clip->GetSampleCount(), 100u);
    EXPECT_NEAR(clip->GetLengthSeconds(), 100.0 / 48000, 1e-3);
    std::vector<float> frames(2 * 10, 0.25f);
    frames[1] = -0.5f;
    // From frame 95 a clip of 100 frames has room for 5 of the 10. The write still returns true.
    EXPECT_TRUE(clip->SetData(frames.data(), 10, 95));
    {
        LogCapture log;
        EXPECT_TRUE(clip->SetData(frames.data(), 10, 95));
        EXPECT_TRUE(log.Contains("Data too long to fit the audioclip: tone. 5 sample(s) discarded"));
    }
    // Filled with 1 so that samples left unwritten would show. Reading starts one frame before the
    // data, so back[2] and back[3] are the two channels of frame 95.
    std::vector<float> back(2 * 6, 1.0f);
    EXPECT_TRUE(clip->GetData(back.data(), 6, 94));
    EXPECT_EQ(back[0], 0.0f) << "frame 94 stays silent";
    EXPECT_EQ(back[2], 0.25f);
    EXPECT_EQ(back[3], -0.5f);

    AudioSource* source = NewSource();
    source->PlayOneShot(*clip, 1.0f);
    std::vector<float> mix = Mix(100);
    EXPECT_EQ(mix[2 * 94], 0.0f);
    EXPECT_EQ(mix[2 * 95], 0.25f);
    EXPECT_EQ(mix[2 * 95 + 1], -0.5f);

    AudioClip* wav = NewClip(MakeWav(8000, 1, 16, 10, Constant));
    const float odd = 0.123456789f;
    ASSERT_TRUE(wav->SetData(&odd, 1, 0));
    float read = 0;
    wav->GetData(&read, 1, 0);
    // A 16-bit clip cuts the value to a whole step: 0.123456789 * 32768 is about 4045.4, so 4045 /
    // 32768 comes back.
    EXPECT_EQ(read, float(int(odd * 32768.0f)) / 32768.0f);
}

// The listener enabled last is the active one; disabling it hands over to
// the one before.
TEST_F(AudioTest, TheLastEnabledListenerIsActive)
{
    auto newListener = [&] {
        Kavra::GameObject* go = CreateGameObjectWithHideFlags("ears", true, 0, "Transform", "AudioListener", nullptr);
        m_IDs.push_back(go->GetInstanceID());
        return go->QueryComponent<AudioListener>();
    };
    AudioListener* first = newListener();
    AudioListener* second = newListener();
    EXPECT_EQ(Manager().GetActiveListener(), second);
    second->SetEnabled(false);
    EXPECT_EQ(Manager().GetActiveListener(), first);
    second->SetEnabled(true);
    EXPECT_EQ(Manager().GetActiveListener(), second);
    // Destroying the host must hand over just as disabling does. Its id stays in m_IDs, where
    // TearDown no longer finds an object for it.
    DestroyObjectImmediate(second->GetGameObjectPtr(), true);
    EXPECT_EQ(Manager().GetActiveListener(), first);
}

// Bytes that are no readable WAV: a clear error naming the clip, no sound,
// length 0, and playing it does nothing.
TEST_F(AudioTest, ACorruptWavGivesAnErrorAndAnEmptyClip)
{
    const std::string good = MakeWav(8000, 1, 16, 800, Constant);
    std::string hugeFormat = good;
    hugeFormat[16] = char(0xff); // the format chunk claims more than the file
    std::string compressed = good;
    compressed[20] = 2; // an encoding other than PCM
    // 12 bytes of RIFF header and 24 of format chunk: the cut falls exactly where the data chunk
    // would begin.
    std::string noData = good.substr(0, 36);
    const std::string cases[] = {"", "RIFF", "RIFF\x10\0\0\0WAVX", good.substr(0, 20), hugeFormat, compressed, noData};
    AudioSource* source = NewSource();
    for (const std::string& bytes : cases)
    {
        SCOPED_TRACE(bytes.size());
        LogCapture log;
        AudioClip* clip = NewClip(bytes, "broken");
        EXPECT_FALSE(clip->HasSound());
        EXPECT_EQ(clip->GetLengthSeconds(), 0.0f);
        EXPECT_EQ(clip->GetSampleCount(), 0u);
        // The message is not checked for input without bytes; the other expectations hold for it
        // too.
        if (!bytes.empty())
        {
            EXPECT_TRUE(log.Contains("The audio clip \"broken\" could not be loaded"));
        }
        source->PlayOneShot(*clip, 1.0f);
        EXPECT_EQ(source->GetOneShotCount(), 0);
    }
    // A data chunk cut short plays what the file holds.
    AudioClip* cut = NewClip(good.substr(0, good.size() - 600));
    // 800 frames of 2 bytes are 1600; without the last 600 bytes 1000 remain, which is 500 frames,
    // although the header still claims 1600 bytes.
    EXPECT_EQ(cut->GetSampleCount(), 500u);
}
} // namespace

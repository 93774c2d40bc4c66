/*
 * Turns stored or script-written audio into one kit sound and hands out channels that play it.
 * Bytes arrive by deserialization, LoadFromMemory or SetAudioData, while InitScriptClip keeps no
 * bytes and records a length and format instead; LoadSound then builds m_Sound from whichever kind
 * the clip is. SetData, GetData, the length queries and CreateChannel work on m_Sound and give
 * false, 0 or a null channel without it. Live clips sit in one list, through which the audio
 * manager releases their sounds before it closes the kit.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/audio/AudioManager.h"
#include "Runtime/foundation/LogReport.h"

IMPLEMENT_OBJECT_SERIALIZE(AudioClip)

namespace
{
// A function-local static, so the list exists as soon as the first clip's constructor asks for it,
// whatever the order of static initialization.
DynamicArray<AudioClip*>& LiveClips()
{
    static DynamicArray<AudioClip*> clips(kMemAudio);
    return clips;
}

// Samples stay in memory, 2D or 3D after the clip, looping off by default.
unsigned ComputeSoundMode(bool threeD, int type)
{
    // The loop flag here is not the final state: AudioManager::CreateSound turns looping off on
    // the new sound, and AudioSource::ApplyAll sets it per channel.
    unsigned mode = AudioKit::kModeLoopNormal | AudioKit::kModeSoftware | AudioKit::kModeCreateSample |
                    AudioKit::kModeOpenMemory | (threeD ? AudioKit::kMode3D : AudioKit::kMode2D);
    if (type == AudioKit::kSoundTypeRaw)
        mode |= AudioKit::kModeOpenRaw;
    return mode;
}
} // namespace

AudioClip::AudioClip(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    LiveClips().push_back(this);
}

AudioClip::~AudioClip()
{
    // The sound goes while the clip is still whole and listed; afterwards the list must not keep a
    // pointer to freed memory.
    ReleaseSound();
    DynamicArray<AudioClip*>& clips = LiveClips();
    auto it = std::find(clips.begin(), clips.end(), this);
    if (it != clips.end())
        clips.erase(it);
}

void AudioClip::RegisterClass()
{
    RegisterObjectClass<AudioClip>();
}

const DynamicArray<AudioClip*>& AudioClip::GetLiveClips()
{
    return LiveClips();
}

// Runs once the serialized fields are in place, since LoadSound reads m_AudioData, m_Type,
// m_Format and m_3D.
void AudioClip::FinishLoad(int)
{
    LoadSound();
}

bool AudioClip::LoadFromMemory(const void* bytes, size_t size, bool threeD, int type, int format)
{
    SetAudioData(bytes, size, type);
    m_3D = threeD;
    m_Format = format;
    return LoadSound();
}

void AudioClip::SetAudioData(const void* bytes, size_t size, int type)
{
    // The old contents need no clearing because the copy overwrites the whole array. A size of 0
    // skips memcpy, which must not be given a null pointer even for no bytes.
    m_AudioData.resize_uninitialized(size);
    if (size)
        std::memcpy(m_AudioData.data(), bytes, size);
    m_Type = type;
}

// Sets the fields that LoadSound's script branch reads, then builds the sound. The result is true
// even when no mixer is open; HasSound tells whether a sound was made.
bool AudioClip::InitScriptClip(std::string_view name, int lengthSamples, int channels, int frequency, bool threeD)
{
    ReleaseSound();
    m_AudioData.clear();
    m_ScriptCreated = true;
    m_ScriptLengthSamples = std::max(lengthSamples, 0);
    m_Channels = channels;
    m_Frequency = frequency;
    m_3D = threeD;
    m_Type = AudioKit::kSoundTypeRaw;
    // With the float format SetData stores samples unrounded, only clamped to -1..1.
    m_Format = AudioKit::kFormatPCMFloat;
    m_BitsPerSample = 32;
    SetName(EngineString(name).c_str());
    LoadSound();
    return true;
}

bool AudioClip::SetData(const float* samples, unsigned frames, unsigned offsetFrames)
{
    if (!m_Sound || m_Channels <= 0)
        return false;
    const unsigned total = GetSampleCount();
    if (offsetFrames >= total)
        return false;
    // Added in 64 bits so that a large offset plus count cannot wrap. With 100 frames in the clip,
    // offset 90 and 20 frames, the sum 110 is 10 over: 10 are reported as discarded and 10 are
    // written.
    if (uint64_t(offsetFrames) + frames > total)
    {
        WarningString(EngineString("Data too long to fit the audioclip: ") + GetName() + ". " +
                      std::to_string(uint64_t(offsetFrames) + frames - total).c_str() + " sample(s) discarded");
        frames = total - offsetFrames;
    }
    const size_t count = size_t(frames) * size_t(m_Channels);
    // Stored as the sound's own format would hold it.
    DynamicArray<float> converted(kMemAudio);
    converted.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
    {
        // NaN and infinity become silence, as converting them to int below would be undefined.
        const float x = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
        switch (m_Format)
        {
        // Quantized to the 8-bit steps: 0.3 gives int(38.4) = 38, stored as 38/128 = 0.296875.
        // Full scale 1.0 gives 128, which the clamp brings to 127, the largest value a signed byte
        // holds.
        case AudioKit::kFormatPCM8: converted[i] = float(std::clamp(int(x * 128.0f), -128, 127)) / 128.0f; break;
        case AudioKit::kFormatPCM16:
            converted[i] = float(std::clamp(int(x * 32768.0f), -32768, 32767)) / 32768.0f;
            break;
        case AudioKit::kFormatPCMFloat: converted[i] = x; break;
        default: // 24 and 32-bit sounds are not written
            return true;
        }
    }
    m_Sound->writeSamples(size_t(offsetFrames) * size_t(m_Channels), converted.data(), count);
    return true;
}

bool AudioClip::GetData(float* samples, unsigned frames, unsigned offsetFrames) const
{
    if (!m_Sound || m_Channels <= 0)
        return false;
    const unsigned total = GetSampleCount();
    if (frames > total)
    {
        WarningString(EngineString("Data longer than the AudioClip: ") + GetName() + ". " +
                      std::to_string(total).c_str() + " sample(s) copied");
        frames = total;
    }
    // The offset may run past the end: what lies beyond is not read.
    if (offsetFrames >= total)
        return true;
    // Cannot wrap, as the offset is below the total here. With 100 frames, offset 80 and 50 asked
    // for, 20 are read and the rest of the caller's buffer is left as it was.
    frames = std::min(frames, total - offsetFrames);
    m_Sound->readSamples(size_t(offsetFrames) * size_t(m_Channels), samples, size_t(frames) * size_t(m_Channels));
    return true;
}

// Rebuilds the sound from the clip's fields, dropping the previous one first, so it may be called
// again after the data changes. Without an open manager the clip keeps its data and has no sound.
bool AudioClip::LoadSound()
{
    ReleaseSound();
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager || !manager->IsOpen())
        return false;
    if (m_ScriptCreated)
    {
        AudioKit::CreateSoundInfo info;
        // Length in bytes, 4 per float: 2 channels of 1000 samples make 8000.
        info.length = unsigned(std::max(m_Channels, 0)) * unsigned(m_ScriptLengthSamples) * 4;
        info.format = AudioKit::kFormatPCMFloat;
        info.defaultFrequency = m_Frequency;
        info.numChannels = m_Channels;
        info.userData = this;
        const unsigned mode = ComputeSoundMode(m_3D, AudioKit::kSoundTypeRaw) | AudioKit::kModeOpenUser;
        // There is no buffer to read from, so the open-from-memory flag is taken out again and the
        // data pointer is null.
        m_Sound = manager->CreateSound(nullptr, info, mode & ~AudioKit::kModeOpenMemory);
        if (!m_Sound)
            ErrorStringWithID(EngineString("The audio clip \"") + GetName() +
                                  "\" could not be made: " + manager->GetLastErrorString(),
                              GetInstanceID());
        return m_Sound != nullptr;
    }
    if (m_AudioData.empty())
        return false;
    AudioKit::CreateSoundInfo info;
    info.length = unsigned(m_AudioData.size());
    info.suggestedSoundType = m_Type;
    info.format = m_Format;
    info.defaultFrequency = m_Frequency;
    info.numChannels = m_Channels;
    info.userData = this;
    m_Sound = manager->CreateSound(m_AudioData.data(), info, ComputeSoundMode(m_3D, m_Type));
    if (!m_Sound)
    {
        ErrorStringWithID(EngineString("The audio clip \"") + GetName() +
                              "\" could not be loaded: " + manager->GetLastErrorString(),
                          GetInstanceID());
        return false;
    }
    int type = 0, format = 0;
    float frequency = 0;
    // The kit's reading of the data replaces the channel count, bit depth and frequency. SetData
    // and GetData depend on m_Channels to turn frames into interleaved samples.
    m_Sound->getFormat(type, format, m_Channels, m_BitsPerSample);
    m_Sound->getDefaults(frequency);
    m_Frequency = int(frequency);
    // A format given by the caller or the asset is kept; 0 means none was given, so the kit's is
    // taken.
    if (m_Format == 0)
        m_Format = format;
    return true;
}

void AudioClip::ReleaseSound()
{
    if (!m_Sound)
        return;
    AudioManager* manager = GetAudioManagerPtr();
    // Once the manager is gone or closed, only the pointer is dropped. CloseFMOD therefore calls
    // this before it clears its open flag.
    if (manager && manager->IsOpen())
        m_Sound->release();
    m_Sound = nullptr;
}

AudioKit::Channel AudioClip::CreateChannel(AudioSource*)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager || !m_Sound)
        return AudioKit::Channel();
    // Started paused so that the source can set group, volume, pitch and position before anything
    // is heard; the caller lets it go.
    AudioKit::Channel channel = manager->PlaySound(m_Sound, true);
    if (!channel.isNull())
        channel.setMode(m_3D ? AudioKit::kMode3D : AudioKit::kMode2D);
    return channel;
}

float AudioClip::GetLengthSeconds() const
{
    unsigned length = 0;
    if (!m_Sound || m_Sound->getLength(length, AudioKit::kTimeUnitMilliseconds) != AudioKit::kOK)
        return 0;
    return float(length) / 1000.0f;
}

// Counts frames, one sample for each channel, which is the unit of the offsets in SetData and
// GetData.
unsigned AudioClip::GetSampleCount() const
{
    unsigned length = 0;
    if (!m_Sound || m_Sound->getLength(length, AudioKit::kTimeUnitPCM) != AudioKit::kOK)
        return 0;
    return length;
}

#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/audio/AudioClip.h"

#include <algorithm>
#include <cstring>

#include "Runtime/audio/AudioManager.h"
#include "Runtime/foundation/LogReport.h"

IMPLEMENT_OBJECT_SERIALIZE(AudioClip)

namespace
{
DynamicArray<AudioClip*>& LiveClips()
{
    static DynamicArray<AudioClip*> clips(kMemAudio);
    return clips;
}

// Samples stay in memory, 2D or 3D after the clip, looping off by default.
unsigned ComputeSoundMode(bool threeD, int type)
{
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
    m_AudioData.resize_uninitialized(size);
    if (size)
        std::memcpy(m_AudioData.data(), bytes, size);
    m_Type = type;
}

bool AudioClip::LoadSound()
{
    ReleaseSound();
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager || !manager->IsOpen() || m_AudioData.empty())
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
    m_Sound->getFormat(type, format, m_Channels, m_BitsPerSample);
    m_Sound->getDefaults(frequency);
    m_Frequency = int(frequency);
    if (m_Format == 0)
        m_Format = format;
    return true;
}

void AudioClip::ReleaseSound()
{
    if (!m_Sound)
        return;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager && manager->IsOpen())
        m_Sound->release();
    m_Sound = nullptr;
}

AudioKit::Channel AudioClip::CreateChannel(AudioSource*)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager || !m_Sound)
        return AudioKit::Channel();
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

unsigned AudioClip::GetSampleCount() const
{
    unsigned length = 0;
    if (!m_Sound || m_Sound->getLength(length, AudioKit::kTimeUnitPCM) != AudioKit::kOK)
        return 0;
    return length;
}

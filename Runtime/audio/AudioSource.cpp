#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "Runtime/audio/AudioManager.h"
#include "Runtime/foundation/LogReport.h"

IMPLEMENT_OBJECT_SERIALIZE(AudioSource)

namespace
{
DynamicArray<AudioSource*>& LiveSources()
{
    static DynamicArray<AudioSource*> sources(kMemAudio);
    return sources;
}
} // namespace

void AudioBehaviour::RegisterClass()
{
    RegisterObjectClass<AudioBehaviour>();
}

AudioSource::AudioSource(MemoryLabel label, ObjectCreationMode mode) : AudioBehaviour(label, mode)
{
    LiveSources().push_back(this);
}

AudioSource::~AudioSource()
{
    Stop(true);
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveSource(*this);
    DynamicArray<AudioSource*>& sources = LiveSources();
    auto it = std::find(sources.begin(), sources.end(), this);
    if (it != sources.end())
        sources.erase(it);
}

void AudioSource::RegisterClass()
{
    RegisterObjectClass<AudioSource>();
}

const DynamicArray<AudioSource*>& AudioSource::GetLiveSources()
{
    return LiveSources();
}

void AudioSource::CheckConsistency()
{
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    Priority = std::clamp(Priority, 0, 255);
    DopplerLevel = std::clamp(DopplerLevel, 0.0f, 5.0f);
    MinDistance = std::max(MinDistance, 0.0f);
    MaxDistance = std::max(MaxDistance, MinDistance);
    Pan2D = std::clamp(Pan2D, -1.0f, 1.0f);
}

void AudioSource::FinishLoad(int mode)
{
    ApplyAll();
    AudioBehaviour::FinishLoad(mode);
}

void AudioSource::AddToUpdateList()
{
    if (m_PlayOnAwake && !IsPlaying() && m_audioClip.IsValid())
        Play();
}

void AudioSource::RemoveFromUpdateList()
{
    Stop(true);
}

bool AudioSource::CanPlay()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager || !manager->IsOpen() || manager->GetDisableAudio())
        return false;
    Kavra::GameObject* object = GetGameObjectPtr();
    if (!GetEnabled() || !object || !object->IsActive())
    {
        WarningStringWithID("Can not play a disabled audio source", GetInstanceID());
        return false;
    }
    return true;
}

AudioKit::ChannelGroup* AudioSource::TargetGroup() const
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager)
        return nullptr;
    if (BypassListenerEffects)
        return m_IgnoreListenerVolume ? manager->GetNoFXIgnoreVolGroup() : manager->GetNoFXUseVolGroup();
    return m_IgnoreListenerVolume ? manager->GetFXIgnoreVolGroup() : manager->GetFXUseVolGroup();
}

void AudioSource::ApplyTo(AudioKit::Channel& channel, float volumeScale)
{
    channel.setVolume(m_Volume * volumeScale);
    channel.setPitch(m_Pitch);
    channel.setMute(Mute);
}

void AudioSource::ApplyAll()
{
    if (!m_Channel.isNull())
    {
        ApplyTo(m_Channel, 1.0f);
        m_Channel.setMode(Loop ? AudioKit::kModeLoopNormal : AudioKit::kModeLoopOff);
    }
    for (OneShot& shot : m_OneShots)
        ApplyTo(shot.channel, shot.volumeScale);
}

void AudioSource::Play()
{
    if (!CanPlay())
        return;
    AudioManager& manager = *GetAudioManagerPtr();
    bool paused = false;
    if (!m_Channel.isNull() && m_Channel.getPaused(paused) == AudioKit::kOK)
    {
        if (paused)
        {
            ApplyAll();
            const bool hold = manager.GetPause() && !m_IgnoreListenerPause;
            m_Channel.setPaused(hold);
            m_PausedByUser = false;
            manager.AddPlayingSource(*this, hold);
            return;
        }
        Stop(false);
    }
    AudioClip* clip = m_audioClip;
    if (!clip)
        return;
    m_Channel = clip->CreateChannel(this);
    if (m_Channel.isNull())
        return;
    m_Channel.setChannelGroup(TargetGroup());
    m_Channel.setUserData(this);
    ApplyAll();
    m_PausedByUser = false;
    const bool hold = manager.GetPause() && !m_IgnoreListenerPause;
    m_Channel.setPaused(hold);
    manager.AddPlayingSource(*this, hold);
}

void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    if (!CanPlay())
        return;
    AudioManager& manager = *GetAudioManagerPtr();
    OneShot shot;
    shot.channel = clip.CreateChannel(this);
    if (shot.channel.isNull())
        return;
    shot.clip = PPtr<AudioClip>(&clip);
    shot.volumeScale = volumeScale;
    shot.channel.setChannelGroup(TargetGroup());
    m_OneShots.push_back(shot);
    ApplyAll();
    const bool hold = manager.GetPause() && !m_IgnoreListenerPause;
    m_OneShots.back().channel.setPaused(hold);
    manager.AddPlayingSource(*this, hold);
}

void AudioSource::Stop(bool all)
{
    if (!m_Channel.isNull())
        m_Channel.stop();
    m_Channel = AudioKit::Channel();
    if (all)
    {
        for (OneShot& shot : m_OneShots)
            shot.channel.stop();
        m_OneShots.clear();
    }
    LeaveManagerIfSilent();
}

void AudioSource::LeaveManagerIfSilent()
{
    if (m_Channel.isNull() && m_OneShots.empty())
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->RemoveSource(*this);
}

void AudioSource::Pause()
{
    m_PausedByUser = true;
    if (!m_Channel.isNull())
        m_Channel.setPaused(true);
}

bool AudioSource::IsPlaying() const
{
    bool playing = false, paused = false;
    if (m_Channel.isNull() || m_Channel.isPlaying(playing) != AudioKit::kOK || !playing)
        return false;
    m_Channel.getPaused(paused);
    return !paused || (!m_PausedByUser && GetAudioManagerPtr() && GetAudioManagerPtr()->GetPause());
}

void AudioSource::PauseMainChannel()
{
    if (!m_Channel.isNull())
        m_Channel.setPaused(true);
}

void AudioSource::ResumeMainChannel()
{
    if (!m_Channel.isNull() && !m_PausedByUser)
        m_Channel.setPaused(false);
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddPlayingSource(*this, false);
}

void AudioSource::SetOneShotsPaused(bool paused)
{
    if (paused && m_IgnoreListenerPause)
        return;
    for (OneShot& shot : m_OneShots)
        shot.channel.setPaused(paused);
}

void AudioSource::UpdateSource()
{
    // Ended one-shots leave; an ended main channel is forgotten.
    bool playing = false;
    m_OneShots.erase(
        std::remove_if(m_OneShots.begin(), m_OneShots.end(),
                       [&](OneShot& shot) { return shot.channel.isPlaying(playing) != AudioKit::kOK || !playing; }),
        m_OneShots.end());
    bool paused = false;
    if (!m_Channel.isNull() && m_Channel.getPaused(paused) == AudioKit::kErrInvalidHandle)
        m_Channel = AudioKit::Channel();
    LeaveManagerIfSilent();
}

void AudioSource::SetVolume(float volume)
{
    m_Volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : m_Volume;
    ApplyAll();
}

void AudioSource::SetClip(AudioClip* clip)
{
    if (m_audioClip == PPtr<AudioClip>(clip))
        return;
    Stop(true);
    m_audioClip = PPtr<AudioClip>(clip);
}

void AudioSource::SetLoop(bool loop)
{
    Loop = loop;
    ApplyAll();
}

void AudioSource::SetMute(bool mute)
{
    Mute = mute;
    ApplyAll();
}

void AudioSource::SetPitch(float pitch)
{
    if (std::isinf(pitch))
    {
        ErrorString("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!");
        return;
    }
    if (std::isnan(pitch))
    {
        ErrorString("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!");
        return;
    }
    m_Pitch = pitch;
    ApplyAll();
}

/*
 * Plays a clip on one main channel plus separate one-shot channels and keeps them in step with the
 * source's settings. Play and PlayOneShot take a paused channel from the clip, place it in a mixer
 * group, apply the settings and then register the source with the audio manager, which calls back
 * to set start clocks, hold or resume channels and clear ended ones. Setters store a value and
 * push it through ApplyAll, so it reaches running channels and later ones alike. A user pause and
 * the listener pause are told apart by m_PausedByUser.
 */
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

// The manager holds plain pointers to listeners, so one that is destroyed must leave its list.
AudioListener::~AudioListener()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveListener(*this);
}

void AudioListener::RegisterClass()
{
    RegisterObjectClass<AudioListener>();
}

// The listener enabled last becomes the active one.
void AudioListener::AddToUpdateList()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddListener(*this);
}

void AudioListener::RemoveFromUpdateList()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveListener(*this);
}

AudioSource::AudioSource(MemoryLabel label, ObjectCreationMode mode) : AudioBehaviour(label, mode)
{
    LiveSources().push_back(this);
}

AudioSource::~AudioSource()
{
    // Stopping comes first, as the channels carry this source as their user data. Removing the
    // source from the manager a second time has no effect.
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
    // Uses the minimum already corrected above: a minimum of 10 with a maximum of 5 gives a
    // maximum of 10.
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
    // A source that already sounds is not restarted when it is enabled.
    if (m_PlayOnAwake && !IsPlaying() && m_audioClip.IsValid())
        Play();
}

void AudioSource::RemoveFromUpdateList()
{
    Stop(true);
}

// Without an open mixer, or with audio disabled, the refusal is silent; a disabled source or
// inactive object is warned about. A true result also means the manager exists, which Play and
// PlayOneShot rely on when they dereference it.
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

// Picks one of four groups from two choices: bypassing listener effects selects the "NoFX" branch,
// and ignoring listener volume selects the outer group, above the one whose volume is changed.
AudioKit::ChannelGroup* AudioSource::TargetGroup() const
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager)
        return nullptr;
    if (BypassListenerEffects)
        return m_IgnoreListenerVolume ? manager->GetNoFXIgnoreVolGroup() : manager->GetNoFXUseVolGroup();
    return m_IgnoreListenerVolume ? manager->GetFXIgnoreVolGroup() : manager->GetFXUseVolGroup();
}

// The scale is 1 for the main channel. A one-shot of scale 0.5 on a source of volume 0.8 plays at
// 0.4.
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
        // Looping is set on the main channel alone; one-shots keep the loop-off mode of their
        // sound, so they end and can be cleared.
        m_Channel.setMode(Loop ? AudioKit::kModeLoopNormal : AudioKit::kModeLoopOff);
    }
    for (OneShot& shot : m_OneShots)
        ApplyTo(shot.channel, shot.volumeScale);
}

// Resumes a paused main channel where it stands, ignoring the delay, or else starts a new one.
// One-shots go on in both cases.
void AudioSource::Play(double delay)
{
    if (!CanPlay())
        return;
    AudioManager& manager = *GetAudioManagerPtr();
    bool paused = false;
    // The call fails when the kit no longer knows the channel; then a new one is made without
    // stopping anything.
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
    // A new channel begins at the stored position, which SetTime and SetTimeSamples set even while
    // nothing plays.
    m_Channel.setPosition(m_SamplePosition, AudioKit::kTimeUnitPCM);
    manager.ScheduleSource(*this, delay);
    m_PausedByUser = false;
    // A delayed start stays silent until the update sets its start clock.
    m_AwaitingStartClock = delay != 0;
    // With delay 0 and no listener pause the sound starts right here, and the next update merely
    // confirms it. In the other cases it waits, paused, for StartScheduledSources or the end of
    // the listener pause.
    const bool hold = (manager.GetPause() && !m_IgnoreListenerPause) || m_AwaitingStartClock;
    m_Channel.setPaused(hold);
    manager.AddPlayingSource(*this, hold);
}

void AudioSource::SetMainChannelPaused(bool paused)
{
    if (!m_Channel.isNull())
        m_Channel.setPaused(paused);
}

// Called by the manager with a clock already converted from the delay. The flag goes up only when
// the kit accepts it, so ShiftScheduledClocks knows there may be something to move.
void AudioSource::SetStartClock(uint64_t clock)
{
    if (!m_Channel.isNull() && m_Channel.setDelay(AudioKit::kDelayDSPClockStart, clock) == AudioKit::kOK)
        m_HasScheduledStart = true;
}

void AudioSource::ShiftScheduledClocks(uint64_t delta)
{
    if (m_Channel.isNull() || !(m_HasScheduledStart || m_HasScheduledEnd))
        return;
    for (int type : {AudioKit::kDelayDSPClockStart, AudioKit::kDelayDSPClockEnd})
    {
        uint64_t clock = 0;
        // A clock of 0 means none was set and stays 0. After a pause of 48000 samples, a start at
        // 100800 moves to 148800, so the remaining wait is the same as before.
        if (m_Channel.getDelay(type, clock) == AudioKit::kOK && clock != 0)
            m_Channel.setDelay(type, clock + delta);
    }
}

namespace
{
// An audio time as a mixer clock, paused time added back.
uint64_t ScheduledClock(double time)
{
    AudioManager* manager = GetAudioManagerPtr();
    // The reverse of GetDSPTime: at rate 48000 with 48000 samples of past pauses, time 3 gives
    // 144000 + 48000 = 192000. The manager must exist here; both callers return first when there
    // is no channel.
    return uint64_t(time * manager->GetOutputSampleRate()) + manager->GetDSPClockPauseOffset();
}
} // namespace

void AudioSource::SetScheduledStartTime(double time)
{
    if (m_Channel.isNull())
        return;
    m_HasScheduledStart = true;
    m_Channel.setDelay(AudioKit::kDelayDSPClockStart, ScheduledClock(time));
}

void AudioSource::SetScheduledEndTime(double time)
{
    if (m_Channel.isNull())
        return;
    m_HasScheduledEnd = true;
    m_Channel.setDelay(AudioKit::kDelayDSPClockEnd, ScheduledClock(time));
}

float AudioSource::GetTime() const
{
    unsigned ms = 0;
    if (!m_Channel.isNull() && m_Channel.getPosition(ms, AudioKit::kTimeUnitMilliseconds) == AudioKit::kOK)
        return float(ms) / 1000.0f;
    AudioClip* clip = m_audioClip;
    // Without a usable channel this is the position the next Play starts from: 22050 samples at
    // 44100 Hz are 0.5 s. The frequency check avoids a division by 0.
    return clip && clip->GetFrequency() > 0 ? float(m_SamplePosition) / float(clip->GetFrequency()) : 0.0f;
}

void AudioSource::SetTime(float seconds)
{
    // Negative, NaN and infinite times go to the start, as they have no unsigned equivalent.
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    if (!m_Channel.isNull())
        m_Channel.setPosition(unsigned(seconds * 1000.0f), AudioKit::kTimeUnitMilliseconds);
    AudioClip* clip = m_audioClip;
    // Also kept in samples for the next Play: 0.5 s at 44100 Hz is 22050. Without a clip there is
    // no rate to convert with, so it is 0.
    m_SamplePosition = clip ? unsigned(seconds * float(clip->GetFrequency())) : 0;
}

unsigned AudioSource::GetTimeSamples() const
{
    unsigned samples = 0;
    if (!m_Channel.isNull() && m_Channel.getPosition(samples, AudioKit::kTimeUnitPCM) == AudioKit::kOK)
        return samples;
    return m_SamplePosition;
}

void AudioSource::SetTimeSamples(unsigned samples)
{
    if (!m_Channel.isNull())
        m_Channel.setPosition(samples, AudioKit::kTimeUnitPCM);
    m_SamplePosition = samples;
}

// Each call adds a channel of its own, so several shots can overlap each other and the main
// channel, and their clips need not be the source's clip.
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
    // Volume, pitch and mute are applied while the new channel is still paused, so it is not heard
    // at a wrong level.
    ApplyAll();
    const bool hold = manager.GetPause() && !m_IgnoreListenerPause;
    m_OneShots.back().channel.setPaused(hold);
    manager.AddPlayingSource(*this, hold);
}

// Drops the main channel and a start that is still pending; one-shots end just when `all` is set.
// A source with one-shots left stays with the manager, whose update clears them as they finish.
void AudioSource::Stop(bool all)
{
    m_HasScheduledStart = m_AwaitingStartClock = false;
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
    // Remembered so that neither the end of a listener pause nor a start still waiting sets the
    // channel going. One-shots are not paused.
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
    // A channel held by the kit still counts as playing when it waits for its start clock or is
    // held by the listener pause. One paused by the user does not.
    return !paused || m_AwaitingStartClock ||
           (!m_PausedByUser && GetAudioManagerPtr() && GetAudioManagerPtr()->GetPause());
}

// The manager's pause: unlike Pause it leaves m_PausedByUser alone, so ResumeMainChannel can undo
// it.
void AudioSource::PauseMainChannel()
{
    if (!m_Channel.isNull())
        m_Channel.setPaused(true);
}

void AudioSource::ResumeMainChannel()
{
    if (!m_Channel.isNull() && !m_PausedByUser && !m_AwaitingStartClock)
        m_Channel.setPaused(false);
    // The source returns to the running list even if its channel stays paused, so that updates and
    // its one-shots' resume reach it.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddPlayingSource(*this, false);
}

void AudioSource::SetOneShotsPaused(bool paused)
{
    // Just pausing is refused; resuming goes through in any case.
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
    // The query serves as a probe: an invalid handle means the kit has given up the channel. A
    // channel that is merely paused still answers and is kept.
    if (!m_Channel.isNull() && m_Channel.getPaused(paused) == AudioKit::kErrInvalidHandle)
    {
        m_Channel = AudioKit::Channel();
        m_HasScheduledStart = m_HasScheduledEnd = false;
    }
    LeaveManagerIfSilent();
}

void AudioSource::SetVolume(float volume)
{
    // NaN and infinity leave the volume unchanged, since clamp would let NaN through.
    m_Volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : m_Volume;
    ApplyAll();
}

void AudioSource::SetClip(AudioClip* clip)
{
    // Setting the same clip again does not interrupt it. A different clip stops everything first,
    // one-shots included, and is not started here.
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
    // Infinite and NaN pitches are logged and the old value stays; finite ones, negative or 0
    // included, are passed on without a clamp.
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

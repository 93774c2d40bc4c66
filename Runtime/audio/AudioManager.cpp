/*
 * Owns the audio-kit system and decides when sources are heard. AudioSource::Play hands a source
 * to ScheduleSource and AddPlayingSource; Update then gives waiting sources their start clock,
 * lets running ones drop ended channels and finally updates the kit. SetPause moves sources
 * between the running and paused lists and measures the pause on the mixer clock, so that
 * GetDSPTime and scheduled starts leave it out. InitFMOD must succeed before sounds or channels
 * can be made; until then the calls return null, 0 or nothing.
 */
#include "Runtime/audio/AudioManager.h"

#include <algorithm>

#include "Runtime/audio/AudioClip.h"
#include "Runtime/audio/AudioSource.h"
#include "Runtime/foundation/LogReport.h"

namespace
{
const int kMaxChannels = 100;

// Removes each occurrence and keeps the order of the rest; a source that is not in the list
// changes nothing.
void EraseFrom(std::vector<AudioSource*>& list, AudioSource* source)
{
    list.erase(std::remove(list.begin(), list.end(), source), list.end());
}
} // namespace

AudioManager::AudioManager() = default;

AudioManager::~AudioManager()
{
    // Closing needs the system object, so it comes before the reset.
    CloseFMOD();
    m_FMODSystem.reset();
}

// Keeps and logs the error of a failed step. The false result lets InitFMOD chain its steps and
// stop at the first failure.
bool AudioManager::CheckOpenStep(int result, const char* prefix)
{
    if (result == AudioKit::kOK)
        return true;
    m_LastError = result;
    m_LastErrorString = AudioKit::ErrorText(result);
    ErrorString(EngineString(prefix) + m_LastErrorString);
    return false;
}

bool AudioManager::InitFMOD()
{
    // A system left from an earlier CloseFMOD is used again.
    if (!m_FMODSystem)
        m_FMODSystem = AudioKit::System::Create();
    AudioKit::System& system = *m_FMODSystem;
    int drivers = 0;
    if (!CheckOpenStep(system.getNumDrivers(drivers), "FMOD failed to get number of drivers ... "))
        return false;
    // The no-sound output when there is no driver.
    if (drivers == 0 && !CheckOpenStep(system.setOutput(2), "FMOD failed to initialize nosound device ... "))
        return false;
    if (!CheckOpenStep(system.init(kMaxChannels, 0), "FMOD failed to initialize ... "))
        return false;
    const char* groupsFailed = "FMOD failed to setup channel groups ... ";
    // The order matters: a group is created before it is linked, and the chain stops at the first
    // failure, so addGroup is not reached after a failed creation. m_Open is still unset on that
    // path, which keeps the manager closed.
    if (!CheckOpenStep(system.getMasterChannelGroup(&m_MasterGroup), groupsFailed) ||
        !CheckOpenStep(system.createChannelGroup("FX_IgnoreVol", &m_FXIgnoreVolGroup), groupsFailed) ||
        !CheckOpenStep(system.createChannelGroup("FX_UseVol", &m_FXUseVolGroup), groupsFailed) ||
        !CheckOpenStep(system.createChannelGroup("NoFX_IgnoreVol", &m_NoFXIgnoreVolGroup), groupsFailed) ||
        !CheckOpenStep(system.createChannelGroup("NoFX_UseVol", &m_NoFXUseVolGroup), groupsFailed) ||
        !CheckOpenStep(m_MasterGroup->addGroup(m_FXIgnoreVolGroup), groupsFailed) ||
        !CheckOpenStep(m_FXIgnoreVolGroup->addGroup(m_FXUseVolGroup), groupsFailed) ||
        !CheckOpenStep(m_MasterGroup->addGroup(m_NoFXIgnoreVolGroup), groupsFailed) ||
        !CheckOpenStep(m_NoFXIgnoreVolGroup->addGroup(m_NoFXUseVolGroup), groupsFailed))
        return false;
    m_Open = true;
    m_IsPaused = false;
    m_CurrentVolume = m_Volume;
    // Volume is set on the inner "UseVol" groups alone. Their "IgnoreVol" parents keep their own
    // level, so sources placed directly in those do not follow the listener volume.
    m_FXUseVolGroup->setVolume(m_CurrentVolume);
    m_NoFXUseVolGroup->setVolume(m_CurrentVolume);
    return true;
}

void AudioManager::CloseFMOD()
{
    if (!m_FMODSystem)
        return;
    // Sources first: their channels and groups belong to the system.
    const DynamicArray<AudioSource*> sources = AudioSource::GetLiveSources();
    for (AudioSource* source : sources)
        source->Stop(true);
    // Must run while m_Open is still true, as ReleaseSound skips the kit call on a closed manager.
    // It does not change the list of live clips, so no copy is needed.
    for (AudioClip* clip : AudioClip::GetLiveClips())
        clip->ReleaseSound();
    m_Sources.clear();
    m_PausedSources.clear();
    m_MasterGroup = m_FXIgnoreVolGroup = m_FXUseVolGroup = m_NoFXIgnoreVolGroup = m_NoFXUseVolGroup = nullptr;
    m_FMODSystem->close();
    m_Open = false;
}

uint64_t AudioManager::GetClock() const
{
    uint64_t clock = 0;
    if (IsOpen())
        m_FMODSystem->getDSPClock(clock);
    return clock;
}

int AudioManager::GetOutputSampleRate() const
{
    int rate = 0;
    if (IsOpen())
        m_FMODSystem->getSoftwareFormat(rate);
    return rate;
}

void AudioManager::SetPause(bool pause)
{
    if (pause == m_IsPaused)
        return;
    // Set before the loop below, because IsPlaying and PlaySound read it through this manager.
    m_IsPaused = pause;
    const uint64_t clock = GetClock();
    if (pause)
    {
        m_DSPClockAtPause = clock;
        // A copy, since the loop takes sources out of m_Sources.
        std::vector<AudioSource*> running = m_Sources;
        for (AudioSource* source : running)
        {
            // IsPlaying looks at the main channel, so a source with nothing but one-shots stays in
            // m_Sources and just has those paused.
            if (source->IsPlaying())
            {
                source->PauseMainChannel();
                EraseFrom(m_Sources, source);
                m_PausedSources.push_back(source);
            }
            source->SetOneShotsPaused(true);
        }
        return;
    }
    // Length of this pause in mixer samples. Paused at clock 96000 and resumed at 144000, it is
    // 48000; the offset grows by that much and pending start and end clocks move as far.
    const uint64_t delta = clock - m_DSPClockAtPause;
    m_DSPClockPauseOffset += delta;
    // A copy, because ResumeMainChannel moves each source back to m_Sources through
    // AddPlayingSource. That move also lets the last loop reach the one-shots of these sources.
    std::vector<AudioSource*> paused = m_PausedSources;
    for (AudioSource* source : paused)
    {
        source->ResumeMainChannel();
        source->ShiftScheduledClocks(delta);
    }
    for (AudioSource* source : m_Sources)
        source->SetOneShotsPaused(false);
}

// Changes the current volume and leaves m_Volume as it is, so a later InitFMOD starts from
// m_Volume again.
void AudioManager::SetVolume(float volume)
{
    if (!IsOpen())
        return;
    m_FXUseVolGroup->setVolume(volume);
    m_NoFXUseVolGroup->setVolume(volume);
    m_CurrentVolume = volume;
}

double AudioManager::GetDSPTime() const
{
    const int rate = GetOutputSampleRate();
    // The rate is 0 while the mixer is closed, and this keeps it out of the division.
    if (rate <= 0)
        return 0;
    // Time stands still during a pause and goes on from the same value. With rate 48000, no
    // earlier pauses and a pause from 96000 to 144000, it is 96000 / 48000 = 2 s throughout, and
    // (144000 - 48000) / 48000 = 2 s on resuming.
    const uint64_t clock = m_IsPaused ? m_DSPClockAtPause : GetClock();
    return double(clock - m_DSPClockPauseOffset) / rate;
}

void AudioManager::Update()
{
    if (!IsOpen())
        return;
    // First, so that new start clocks are set before the kit's update at the end of this call.
    StartScheduledSources();
    // A copy, as UpdateSource removes a source that has fallen silent from m_Sources.
    std::vector<AudioSource*> running = m_Sources;
    for (AudioSource* source : running)
        source->UpdateSource();
    m_FMODSystem->update();
}

void AudioManager::FixedUpdate()
{
    // Positions are not mixed by the stand-in kit; nothing moves at the fixed step.
}

AudioKit::Sound* AudioManager::CreateSound(const void* data, const AudioKit::CreateSoundInfo& info, unsigned mode)
{
    if (!IsOpen())
        return nullptr;
    AudioKit::Sound* sound = nullptr;
    const int result = m_FMODSystem->createSound(data, mode, &info, &sound);
    // The error is kept but not logged here; AudioClip logs it with the clip's name.
    if (result != AudioKit::kOK)
    {
        m_LastError = result;
        m_LastErrorString = AudioKit::ErrorText(result);
        return nullptr;
    }
    // Clips ask for the loop flag at creation, so it is taken back here and a channel loops just
    // when its source says so.
    sound->setMode(AudioKit::kModeLoopOff);
    return sound;
}

AudioKit::Channel AudioManager::PlaySound(AudioKit::Sound* sound, bool paused)
{
    AudioKit::Channel channel;
    if (!IsOpen() || !sound)
        return channel;
    // The listener pause wins over the caller's wish here. A source that ignores that pause
    // unpauses its channel itself afterwards.
    const int result = m_FMODSystem->playSound(-1, sound, paused || m_IsPaused, &channel);
    if (result != AudioKit::kOK)
    {
        m_LastError = result;
        m_LastErrorString = AudioKit::ErrorText(result);
    }
    return channel;
}

// Leaves both lists before entering one, which keeps a source in at most one of them and puts it
// at the end. The scheduled list is not touched, so a source may wait there as well.
void AudioManager::AddPlayingSource(AudioSource& source, bool paused)
{
    EraseFrom(m_Sources, &source);
    EraseFrom(m_PausedSources, &source);
    (paused ? m_PausedSources : m_Sources).push_back(&source);
}

// The lists hold plain pointers, so a source must leave all three before it is destroyed. This
// also cancels a start that is still waiting.
void AudioManager::RemoveSource(AudioSource& source)
{
    EraseFrom(m_Sources, &source);
    EraseFrom(m_PausedSources, &source);
    EraseFrom(m_ScheduledSources, &source);
}

void AudioManager::AddListener(AudioListener& listener)
{
    RemoveListener(listener);
    m_Listeners.push_back(&listener);
}

void AudioManager::RemoveListener(AudioListener& listener)
{
    m_Listeners.erase(std::remove(m_Listeners.begin(), m_Listeners.end(), &listener), m_Listeners.end());
}

// A source waits at most once: scheduling it again replaces its delay and moves it to the end.
void AudioManager::ScheduleSource(AudioSource& source, double delay)
{
    source.m_Delay = delay;
    EraseFrom(m_ScheduledSources, &source);
    m_ScheduledSources.push_back(&source);
}

void AudioManager::StartScheduledSources()
{
    const uint64_t now = GetClock();
    const int rate = GetOutputSampleRate();
    std::vector<AudioSource*> scheduled;
    // Takes the whole batch and leaves the member list empty for later ScheduleSource calls.
    scheduled.swap(m_ScheduledSources);
    for (AudioSource* source : scheduled)
    {
        const double delay = source->m_Delay;
        source->m_AwaitingStartClock = false;
        if (delay != 0)
        {
            // At rate 48000, delay 2 with a pause offset of 4800 gives 96000 + 4800 = 100800, an
            // absolute audio time. Delay -0.5 at clock 96000 gives 24000 + 96000 = 120000, counted
            // from now. The clock is set before the channel is let go, or the sound would start at
            // once.
            const uint64_t start =
                delay > 0 ? uint64_t(delay * rate) + m_DSPClockPauseOffset : uint64_t(-delay * rate) + now;
            source->SetStartClock(start);
        }
        // Pause was called between Play and this update, so the channel stays held.
        if (source->m_PausedByUser)
        {
            source->PauseMainChannel();
            AddPlayingSource(*source, true);
            continue;
        }
        const bool hold = m_IsPaused && !source->m_IgnoreListenerPause;
        source->SetMainChannelPaused(hold);
        AddPlayingSource(*source, hold);
    }
}

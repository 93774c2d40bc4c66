#pragma once
// The engine's sound: the one audio-kit system of the process, its tree of
// channel groups (master > "FX_IgnoreVol" > "FX_UseVol", master >
// "NoFX_IgnoreVol" > "NoFX_UseVol"), the sources whose channels run or are
// held paused, the listener pause and volume, and audio time on the mixer's
// clock with paused time left out. Everything runs on the main thread.
#include <cstdint>
#include <string_view>
#include <vector>

#include "Runtime/foundation/StringUtils.h"
#include "platform/audiokit/StandInAudioKit.h"

class AudioListener;
class AudioSource;

class AudioManager
{
public:
    AudioManager();
    ~AudioManager();

    // Opens the kit and builds the group tree; false (logged) on failure.
    bool InitFMOD();
    // Stops every source, releases the groups and every clip's sound, and
    // closes the system (which stays for a later open).
    void CloseFMOD();
    bool IsOpen() const { return m_FMODSystem != nullptr && m_Open; }

    void SetPause(bool pause);
    bool GetPause() const { return m_IsPaused; }
    void SetVolume(float volume);
    float GetVolume() const { return m_CurrentVolume; }
    double GetDSPTime() const;
    int GetOutputSampleRate() const;

    void Update();
    void FixedUpdate();

    // A sound from WAV or PCM bytes in memory; null without a system or when
    // the kit refuses (its text kept in GetLastErrorString).
    AudioKit::Sound* CreateSound(const void* data, const AudioKit::CreateSoundInfo& info, unsigned mode);
    AudioKit::Channel PlaySound(AudioKit::Sound* sound, bool paused);

    // Enabled listeners in order of enabling; re-adding moves one to the end.
    void AddListener(AudioListener& listener);
    void RemoveListener(AudioListener& listener);
    AudioListener* GetActiveListener() const { return m_Listeners.empty() ? nullptr : m_Listeners.back(); }

    void AddPlayingSource(AudioSource& source, bool paused);
    // The source's start waits for the next update, which sets its start
    // clock: delay 0 now, < 0 that many seconds later, > 0 at that audio time.
    void ScheduleSource(AudioSource& source, double delay);
    void RemoveSource(AudioSource& source);

    AudioKit::ChannelGroup* GetFXUseVolGroup() const { return m_FXUseVolGroup; }
    AudioKit::ChannelGroup* GetNoFXUseVolGroup() const { return m_NoFXUseVolGroup; }
    AudioKit::ChannelGroup* GetFXIgnoreVolGroup() const { return m_FXIgnoreVolGroup; }
    AudioKit::ChannelGroup* GetNoFXIgnoreVolGroup() const { return m_NoFXIgnoreVolGroup; }
    AudioKit::System* GetSystem() const { return m_FMODSystem.get(); }
    const EngineString& GetLastErrorString() const { return m_LastErrorString; }
    bool GetDisableAudio() const { return m_DisableAudio; }
    uint64_t GetDSPClockPauseOffset() const { return m_DSPClockPauseOffset; }

private:
    bool CheckOpenStep(int result, const char* prefix);
    uint64_t GetClock() const;

    float m_Volume = 1.0f;
    float m_CurrentVolume = 1.0f;
    bool m_IsPaused = false;
    bool m_Open = false;
    bool m_DisableAudio = false;
    // Both lists in order of entry; a source is in at most one of them.
    std::vector<AudioSource*> m_Sources;
    std::vector<AudioSource*> m_PausedSources;
    std::vector<AudioSource*> m_ScheduledSources; // oldest first
    std::vector<AudioListener*> m_Listeners;
    void StartScheduledSources();
    LabelledPtr<AudioKit::System, kMemFMOD> m_FMODSystem;
    AudioKit::ChannelGroup* m_MasterGroup = nullptr;
    AudioKit::ChannelGroup* m_FXIgnoreVolGroup = nullptr;
    AudioKit::ChannelGroup* m_FXUseVolGroup = nullptr;
    AudioKit::ChannelGroup* m_NoFXIgnoreVolGroup = nullptr;
    AudioKit::ChannelGroup* m_NoFXUseVolGroup = nullptr;
    EngineString m_LastErrorString;
    int m_LastError = 0;
    uint64_t m_DSPClockPauseOffset = 0;
    uint64_t m_DSPClockAtPause = 0;
};

// The manager of the audio module; null before InitializeAudioModule.
AudioManager* GetAudioManagerPtr();

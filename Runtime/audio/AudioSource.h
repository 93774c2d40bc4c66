#pragma once
// A component that plays audio clips: one main channel for its clip and any
// number of one-shot channels beside it, all in the source's place in the
// manager's group tree, at the source's volume (one-shots times their own
// scale), held by the listener pause.
#include "Runtime/audio/AudioClip.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/ObjectRef.h"
#include "Runtime/objects/Transfer.h"

class AudioBehaviour : public Behaviour
{
    DECLARE_ABSTRACT_OBJECT_CLASS(AudioBehaviour, Behaviour, 180)
public:
    AudioBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    static void RegisterClass();
};

// The ears of the scene: the most recently enabled listener is the active
// one. Its serialized form is the behaviour's alone.
class AudioListener : public AudioBehaviour
{
    DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour, 81)
public:
    AudioListener(MemoryLabel label, ObjectCreationMode mode) : AudioBehaviour(label, mode) {}
    ~AudioListener() override;
    static void RegisterClass();
    void AddToUpdateList() override;
    void RemoveFromUpdateList() override;
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }

private:
    int m_VelocityUpdateMode = 0;
};

class AudioSource : public AudioBehaviour
{
    DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour, 82)
    DECLARE_OBJECT_SERIALIZE(AudioSource)
public:
    AudioSource(MemoryLabel label, ObjectCreationMode mode);
    ~AudioSource() override;
    static void RegisterClass();

    void FinishLoad(int mode) override;
    void CheckConsistency() override;
    void AddToUpdateList() override;
    void RemoveFromUpdateList() override;

    // Start time: 0 now, -d after d seconds, t > 0 at audio time t.
    void Play(double delay = 0);
    // Audio times (seconds) at which the playing clip starts and ends.
    void SetScheduledStartTime(double time);
    void SetScheduledEndTime(double time);
    float GetTime() const;
    void SetTime(float seconds);
    unsigned GetTimeSamples() const;
    void SetTimeSamples(unsigned samples);
    void PlayOneShot(AudioClip& clip, float volumeScale);
    // Stops the main channel, and with `all` every one-shot too.
    void Stop(bool all);
    void Pause();
    bool IsPlaying() const;

    void SetVolume(float volume);
    float GetVolume() const { return m_Volume; }
    AudioClip* GetClip() const { return m_audioClip; }
    void SetClip(AudioClip* clip);
    bool GetLoop() const { return Loop; }
    void SetLoop(bool loop);
    bool GetMute() const { return Mute; }
    void SetMute(bool mute);
    float GetPitch() const { return m_Pitch; }
    void SetPitch(float pitch);
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    int GetOneShotCount() const { return int(m_OneShots.size()); }

    // For the audio manager.
    void UpdateSource();
    void PauseMainChannel();
    void ResumeMainChannel();
    void SetOneShotsPaused(bool paused);
    void SetMainChannelPaused(bool paused);
    void SetStartClock(uint64_t clock);
    void ShiftScheduledClocks(uint64_t delta);
    static const DynamicArray<AudioSource*>& GetLiveSources();

private:
    friend class AudioManager;
    struct OneShot
    {
        AudioKit::Channel channel;
        PPtr<AudioClip> clip;
        float volumeScale = 1.0f;
    };
    bool CanPlay();
    AudioKit::ChannelGroup* TargetGroup() const;
    void ApplyAll();
    void ApplyTo(AudioKit::Channel& channel, float volumeScale);
    void LeaveManagerIfSilent();

    PPtr<AudioClip> m_audioClip;
    bool m_PlayOnAwake = true;
    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
    bool Loop = false;
    bool Mute = false;
    int Priority = 128;
    float DopplerLevel = 1.0f;
    float MinDistance = 1.0f;
    float MaxDistance = 500.0f;
    float Pan2D = 0;
    int rolloffMode = 0;
    bool BypassEffects = false;
    bool BypassListenerEffects = false;
    bool BypassReverbZones = false;
    bool m_IgnoreListenerVolume = false;
    bool m_IgnoreListenerPause = false;
    bool m_PausedByUser = true;
    bool m_HasScheduledStart = false;
    bool m_AwaitingStartClock = false; // delayed, held paused until the next update
    bool m_HasScheduledEnd = false;
    double m_Delay = 0;
    unsigned m_SamplePosition = 0;
    AudioKit::Channel m_Channel;
    DynamicArray<OneShot> m_OneShots{kMemAudio};
};

template<class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_audioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", 0x800);
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(Loop, "Loop");
    transfer.Transfer(Mute, "Mute");
    transfer.Align();
    transfer.Transfer(Priority, "Priority");
    transfer.Transfer(DopplerLevel, "DopplerLevel");
    transfer.Transfer(MinDistance, "MinDistance");
    transfer.Transfer(MaxDistance, "MaxDistance");
    transfer.Transfer(Pan2D, "Pan2D");
    transfer.Transfer(rolloffMode, "rolloffMode");
    transfer.Transfer(BypassEffects, "BypassEffects");
    transfer.Transfer(BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(BypassReverbZones, "BypassReverbZones");
    transfer.Align();
}

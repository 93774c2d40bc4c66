#pragma once
// A sound asset: encoded or raw audio bytes (m_AudioData) from which it makes
// one kit sound through the audio manager, and the channels that play it.
// A clip whose bytes the kit cannot read logs why and stays without a sound:
// its length is 0 and it plays nothing.
#include <string_view>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/Transfer.h"
#include "platform/audiokit/StandInAudioKit.h"

class AudioSource;

class AudioClip : public NamedObject
{
    DECLARE_OBJECT_CLASS(AudioClip, NamedObject, 83)
    DECLARE_OBJECT_SERIALIZE(AudioClip)
public:
    AudioClip(MemoryLabel label, ObjectCreationMode mode);
    ~AudioClip() override;
    static void RegisterClass();

    void FinishLoad(int mode) override;

    // Copies the bytes (a WAV file, or raw PCM of `type` 16 with format) and
    // makes the sound; false when none could be made.
    bool LoadFromMemory(const void* bytes, size_t size, bool threeD, int type, int format);
    bool LoadSound();
    // Stores the bytes without making a sound (the data builder's form).
    void SetAudioData(const void* bytes, size_t size, int type);
    void ReleaseSound();

    // A clip whose samples a script writes: silent 32-bit float samples.
    bool InitScriptClip(std::string_view name, int lengthSamples, int channels, int frequency, bool threeD);
    // Interleaved floats into and out of the sound from frame `offsetFrames`;
    // what does not fit is cut with a warning. False without a sound.
    bool SetData(const float* samples, unsigned frames, unsigned offsetFrames);
    bool GetData(float* samples, unsigned frames, unsigned offsetFrames) const;

    // A new paused channel that plays the clip; null without a sound.
    AudioKit::Channel CreateChannel(AudioSource* source);
    float GetLengthSeconds() const;
    unsigned GetSampleCount() const;
    int GetFrequency() const { return m_Frequency; }
    int GetChannelCount() const { return m_Channels; }
    bool Is3D() const { return m_3D; }
    bool HasSound() const { return m_Sound != nullptr; }

    static const DynamicArray<AudioClip*>& GetLiveClips();

private:
    int m_Frequency = 0;
    int m_Type = AudioKit::kSoundTypeWav;
    int m_Format = 0;
    int m_Channels = 0;
    bool m_3D = true;
    bool m_UseHardware = false;
    int m_BitsPerSample = 0;
    int m_Stream = 0;
    DynamicArray<UInt8> m_AudioData{kMemAudio};
    AudioKit::Sound* m_Sound = nullptr;
    bool m_ScriptCreated = false;
    int m_ScriptLengthSamples = 0;
};

template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Format, "m_Format");
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_3D, "m_3D");
    transfer.Transfer(m_UseHardware, "m_UseHardware");
    transfer.Align();
    transfer.Transfer(m_Stream, "m_Stream");
    transfer.Transfer(m_AudioData, "m_AudioData");
    transfer.Align();
}

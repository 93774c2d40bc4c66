#pragma once
// The stand-in audio kit: the mixer under the engine's audio. It offers the
// operations the audio manager, clips and sources call (a system, sounds
// decoded from WAV or raw PCM in memory, channels, channel groups, paused /
// volume / position, a sample clock) and mixes in software into a stereo
// float buffer. There is no device: `update` mixes the wall-clock time that
// passed (and throws the mix away), `Mix` mixes a given number of frames
// into the caller's buffer, which is how tests listen.
// Every call returns a result: 0 on success, else a code whose text
// `ErrorText` gives.
#include <cstdint>
#include <string_view>
#include <vector>

#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/StringUtils.h"

namespace AudioKit
{
enum Result : int
{
    kOK = 0,
    kErrFormat = 25,        // the data is no sound this kit can read
    kErrInvalidHandle = 36, // the channel has ended or never was
    kErrInvalidParam = 37,
    kErrNotInitialized = 45,
    kErrChannelsInUse = 17,
};

// The text for a result; "Unknown error." for codes above 95.
const char* ErrorText(int result);

// Mode bits.
enum : unsigned
{
    kModeLoopOff = 0x1,
    kModeLoopNormal = 0x2,
    kMode2D = 0x8,
    kMode3D = 0x10,
    kModeSoftware = 0x40,
    kModeCreateStream = 0x80,
    kModeCreateSample = 0x100,
    kModeCreateCompressedSample = 0x200,
    kModeOpenUser = 0x400,
    kModeOpenMemory = 0x800,
    kModeOpenRaw = 0x1000,
};

// Sound types and sample formats.
enum : int
{
    kSoundTypeRaw = 16,
    kSoundTypeWav = 20,
};
enum : int
{
    kFormatNone = 0,
    kFormatPCM8 = 1,
    kFormatPCM16 = 2,
    kFormatPCM24 = 3,
    kFormatPCM32 = 4,
    kFormatPCMFloat = 5,
};
// Kinds of channel delay: the mixer clock at which the channel starts
// sounding, and the one at which it ends.
enum : int
{
    kDelayDSPClockStart = 0,
    kDelayDSPClockEnd = 1,
};
// Time units of lengths and positions.
enum : int
{
    kTimeUnitMilliseconds = 1,
    kTimeUnitPCM = 2,
};

struct CreateSoundInfo
{
    int cbsize = 136;
    unsigned length = 0; // bytes of the data
    int suggestedSoundType = 0;
    int format = kFormatNone; // raw data's sample format
    int defaultFrequency = 0; // raw data's rate
    int numChannels = 0;      // raw data's channel count
    void* userData = nullptr;
};

class System;
class ChannelGroup;

class Sound
{
public:
    int getLength(unsigned& length, int timeUnit) const;
    int getDefaults(float& frequency) const;
    int getFormat(int& type, int& format, int& channels, int& bits) const;
    int setMode(unsigned mode);
    int getMode(unsigned& mode) const;
    int getUserData(void** data) const;
    // Interleaved samples (-1..1) from sample `offset` on (frames x channels).
    int writeSamples(size_t offset, const float* samples, size_t count);
    int readSamples(size_t offset, float* samples, size_t count) const;
    // Stops the channels that play it, then frees it.
    int release();

private:
    friend class System;
    friend class Channel;
    System* m_System = nullptr;
    unsigned m_Mode = 0;
    int m_Type = 0;
    int m_Format = 0;
    int m_Channels = 0;
    int m_Bits = 0;
    int m_Rate = 0;
    void* m_UserData = nullptr;
    std::vector<float> m_Samples; // interleaved, -1..1
};

class ChannelGroup
{
public:
    int addGroup(ChannelGroup* child);
    int setVolume(float volume);
    int getVolume(float& volume) const;
    int setPaused(bool paused);
    int getPaused(bool& paused) const;
    int release();

private:
    friend class System;
    System* m_System = nullptr;
    ChannelGroup* m_Parent = nullptr;
    EngineString m_Name;
    float m_Volume = 1.0f;
    bool m_Paused = false;
};

// A channel is a handle: once its sound ends or it is stopped, every call
// answers kErrInvalidHandle.
class Channel
{
public:
    Channel() = default;
    bool isNull() const { return m_System == nullptr; }
    int setPaused(bool paused);
    int getPaused(bool& paused) const;
    int setVolume(float volume);
    int getVolume(float& volume) const;
    int setPitch(float pitch);
    int setMute(bool mute);
    int setMode(unsigned mode);
    int stop();
    int isPlaying(bool& playing) const;
    int setChannelGroup(ChannelGroup* group);
    int setPosition(unsigned position, int timeUnit);
    int getPosition(unsigned& position, int timeUnit) const;
    int setUserData(void* data);
    int getUserData(void** data) const;
    int set3DAttributes(const float* position, const float* velocity);
    // 0 clears the delay.
    int setDelay(int delayType, uint64_t clock);
    int getDelay(int delayType, uint64_t& clock) const;
    bool operator==(const Channel& other) const { return m_System == other.m_System && m_Handle == other.m_Handle; }

private:
    friend class System;
    System* m_System = nullptr;
    uint32_t m_Handle = 0;
};

class System
{
public:
    static LabelledPtr<System, kMemFMOD> Create();
    System() = default;
    ~System();

    int getNumDrivers(int& drivers) const;
    int setOutput(int output);
    int init(int maxChannels, unsigned flags);
    int close();
    int update();
    int getSoftwareFormat(int& rate) const;
    int getDSPClock(uint64_t& clock) const;
    int getMasterChannelGroup(ChannelGroup** group);
    int createChannelGroup(std::string_view name, ChannelGroup** group);
    int createSound(const void* data, unsigned mode, const CreateSoundInfo* info, Sound** sound);
    int playSound(int index, Sound* sound, bool paused, Channel* channel);
    int getChannelsPlaying(int& count) const;

    // Mixes `frames` stereo frames into `out` (2 floats a frame) and moves
    // the clock on. `update` then no longer mixes wall-clock time.
    int Mix(float* out, int frames);
    void SetManualMixing(bool manual) { m_ManualMixing = manual; }

private:
    friend class Channel;
    friend class Sound;
    friend class ChannelGroup;
    struct Voice
    {
        Sound* sound = nullptr;
        ChannelGroup* group = nullptr;
        uint32_t generation = 1;
        bool active = false;
        bool paused = false;
        bool mute = false;
        bool loop = false;
        float volume = 1.0f;
        float pitch = 1.0f;
        double position = 0;     // in source frames
        uint64_t startClock = 0; // silent before; 0 = none
        uint64_t endClock = 0;   // ends there; 0 = none
        void* userData = nullptr;
    };
    Voice* Find(uint32_t handle);
    const Voice* Find(uint32_t handle) const;
    bool Audible(const Voice& voice, float& gain) const;
    void StopSound(Sound* sound);

    bool m_Open = false;
    bool m_ManualMixing = false;
    int m_Rate = 48000;
    uint64_t m_Clock = 0;
    double m_LastUpdateSeconds = -1;
    std::vector<Voice> m_Voices;
    std::vector<LabelledPtr<ChannelGroup, kMemFMOD>> m_Groups;
    std::vector<LabelledPtr<Sound, kMemFMODSample>> m_Sounds;
    std::vector<float> m_Scratch;
    ChannelGroup* m_Master = nullptr;
};

} // namespace AudioKit

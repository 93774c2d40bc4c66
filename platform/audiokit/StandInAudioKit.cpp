/*
 * Decodes WAV and raw PCM data to float samples and mixes them in software to interleaved stereo,
 * with no audio device behind it. The System owns the sounds, the groups and a fixed array of
 * voices; a Channel holds only a handle, which is looked up again on each call. After init,
 * createSound fills a Sound, playSound binds it to a free voice, and Mix adds the running voices
 * together and advances the DSP clock. update calls Mix for the time that has passed, unless
 * mixing is manual. Voices point at sounds and groups without owning them, so a release must
 * detach them first.
 */
#include "platform/audiokit/StandInAudioKit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/foundation/TimeUtilities.h"

namespace AudioKit
{
namespace
{
// Must not exceed 256, because a channel handle keeps the voice's index in its low 8 bits.
const int kMaxVoices = 100;
// The longest stretch one update mixes: after a pause of 3 seconds the sounds move on by a quarter
// of a second only.
const double kMaxUpdateSeconds = 0.25;

// Puts the value together byte by byte, so neither the host's byte order nor the alignment of p
// matters: 34 12 gives 0x1234. At most 4 bytes fit the result.
uint32_t ReadLE(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint32_t(p[i]) << (8 * i);
    return value;
}

// Returns false so that a decoder can report and leave in one statement; error may be null when
// the caller does not want the text.
bool Fail(EngineString* error, const char* text)
{
    if (error)
        *error = text;
    return false;
}

// One sample of `bits` bits (little-endian) as -1..1.
float SampleValue(const uint8_t* p, int bits, int format)
{
    switch (bits)
    {
    // 8-bit samples are taken as unsigned with silence at 128; createSound corrects raw data,
    // which is signed.
    case 8: return (int(p[0]) - 128) / 128.0f;
    case 16: return int16_t(ReadLE(p, 2)) / 32768.0f;
    // Shifting up by 8 puts the sample's sign bit at the top of the 32-bit value, and shifting
    // back down spreads it: FF FF FF becomes -1, not 16777215.
    case 24: return (int32_t(ReadLE(p, 3) << 8) >> 8) / 8388608.0f;
    default:
        if (format == kFormatPCMFloat)
        {
            const uint32_t raw = ReadLE(p, 4);
            float value;
            std::memcpy(&value, &raw, 4);
            // A NaN or an infinity in the data would spread through the sum in Mix, so it becomes
            // silence here.
            return std::isfinite(value) ? value : 0.0f;
        }
        // Divided as a double, since a float cannot hold every 32-bit integer exactly.
        return float(int32_t(ReadLE(p, 4)) / 2147483648.0);
    }
}

bool DecodePCM(const uint8_t* data, size_t size, int bits, int format, int channels, std::vector<float>& samples)
{
    const size_t bytes = size_t(bits / 8);
    // Whole frames only: 10 bytes of 16-bit stereo make 2 frames of 4 bytes, and the last 2 bytes
    // are dropped.
    const size_t frames = size / (bytes * size_t(channels));
    samples.resize(frames * size_t(channels));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = SampleValue(data + i * bytes, bits, format);
    return true;
}

// Walks the RIFF chunks until the data chunk, skipping those it does not know. The format fields
// are written before they are checked, so the caller must discard them when this returns false.
bool DecodeWav(const uint8_t* data, size_t size, std::vector<float>& samples, int& channels, int& rate, int& bits,
               int& format, EngineString* error)
{
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return Fail(error, "The data is no RIFF WAVE file.");
    bool haveFormat = false;
    size_t offset = 12;
    // Room for a whole chunk header is needed before its fields are read; it also keeps the
    // subtraction for available from wrapping below zero.
    while (offset + 8 <= size)
    {
        const uint32_t chunkSize = ReadLE(data + offset + 4, 4);
        const uint8_t* body = data + offset + 8;
        const size_t available = size - offset - 8;
        if (std::memcmp(data + offset, "fmt ", 4) == 0)
        {
            // The last field read, the bit depth, ends at byte 16 of the chunk.
            if (chunkSize < 16 || chunkSize > available)
                return Fail(error, "The WAV file's format chunk is cut short.");
            const int tag = int(ReadLE(body, 2));
            channels = int(ReadLE(body + 2, 2));
            rate = int(ReadLE(body + 4, 4));
            bits = int(ReadLE(body + 14, 2));
            const bool pcm = tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            const bool floats = tag == 3 && bits == 32;
            if (!pcm && !floats)
                return Fail(error, "The WAV file holds a sample encoding other than PCM or 32-bit float.");
            if (channels < 1 || channels > 8 || rate < 1000 || rate > 384000)
                return Fail(error, "The WAV file's channel count or sample rate is out of range.");
            // The integer formats are numbered by their bytes per sample, so 16 bits gives 2;
            // createSound relies on the same numbering when it multiplies by 8.
            format = floats ? kFormatPCMFloat : bits / 8;
            haveFormat = true;
        }
        else if (std::memcmp(data + offset, "data", 4) == 0)
        {
            if (!haveFormat)
                return Fail(error, "The WAV file's data comes before its format.");
            // A data chunk that claims more than the file holds is read as far
            // as the file goes.
            return DecodePCM(body, std::min<size_t>(chunkSize, available), bits, format, channels, samples);
        }
        // Chunks start on even offsets, so an odd size has a padding byte after it: a chunk of 5
        // bytes moves the offset by 8 + 5 + 1 = 14.
        offset += 8 + size_t(chunkSize) + (chunkSize & 1);
    }
    return Fail(error, haveFormat ? "The WAV file has no data chunk." : "The WAV file has no format chunk.");
}
} // namespace

const char* ErrorText(int result)
{
    switch (result)
    {
    case kOK: return "No errors.";
    case kErrChannelsInUse: return "Every channel is in use.";
    case kErrFormat: return "Unsupported file or audio format.";
    case kErrInvalidHandle: return "An invalid object handle was used.";
    case kErrInvalidParam: return "An invalid parameter was passed to this function.";
    case kErrNotInitialized: return "The audio system has not been initialized.";
    default: return "Unknown error.";
    }
}

// Sound

int Sound::getLength(unsigned& length, int timeUnit) const
{
    // Length counts frames, not single samples: 88200 stereo samples at 44100 Hz are 44100 frames,
    // or 1000 ms.
    const size_t frames = m_Channels ? m_Samples.size() / size_t(m_Channels) : 0;
    if (timeUnit == kTimeUnitPCM)
        length = unsigned(frames);
    else if (timeUnit == kTimeUnitMilliseconds)
        length = m_Rate ? unsigned(double(frames) * 1000.0 / m_Rate) : 0;
    else
        return kErrInvalidParam;
    return kOK;
}

int Sound::getDefaults(float& frequency) const
{
    frequency = float(m_Rate);
    return kOK;
}

int Sound::getFormat(int& type, int& format, int& channels, int& bits) const
{
    type = m_Type;
    format = m_Format;
    channels = m_Channels;
    bits = m_Bits;
    return kOK;
}

int Sound::setMode(unsigned mode)
{
    m_Mode = mode;
    return kOK;
}

int Sound::getMode(unsigned& mode) const
{
    mode = m_Mode;
    return kOK;
}

int Sound::getUserData(void** data) const
{
    *data = m_UserData;
    return kOK;
}

// Offset and count are in single interleaved samples, so a stereo frame takes two. The range must
// lie inside the existing samples; the sound never grows.
int Sound::writeSamples(size_t offset, const float* samples, size_t count)
{
    // Comparing count with what is left after offset avoids the sum offset + count, which could
    // overflow.
    if (offset > m_Samples.size() || count > m_Samples.size() - offset)
        return kErrInvalidParam;
    std::copy(samples, samples + count, m_Samples.begin() + std::ptrdiff_t(offset));
    return kOK;
}

int Sound::readSamples(size_t offset, float* samples, size_t count) const
{
    if (offset > m_Samples.size() || count > m_Samples.size() - offset)
        return kErrInvalidParam;
    std::copy(m_Samples.begin() + std::ptrdiff_t(offset), m_Samples.begin() + std::ptrdiff_t(offset + count), samples);
    return kOK;
}

// Voices playing the sound are stopped first, since they hold a bare pointer to it. The erase
// destroys this object, so the system is kept in a local and no member is touched afterwards.
int Sound::release()
{
    System* system = m_System;
    system->StopSound(this);
    auto& sounds = system->m_Sounds;
    sounds.erase(std::remove_if(sounds.begin(), sounds.end(), [this](const auto& s) { return s.get() == this; }),
                 sounds.end());
    return kOK;
}

// ChannelGroup

int ChannelGroup::addGroup(ChannelGroup* child)
{
    // A group that was its own parent would keep Audible's walk up the parents from ending.
    if (!child || child == this)
        return kErrInvalidParam;
    child->m_Parent = this;
    return kOK;
}

int ChannelGroup::setVolume(float volume)
{
    m_Volume = volume;
    return kOK;
}

int ChannelGroup::getVolume(float& volume) const
{
    volume = m_Volume;
    return kOK;
}

int ChannelGroup::setPaused(bool paused)
{
    m_Paused = paused;
    return kOK;
}

int ChannelGroup::getPaused(bool& paused) const
{
    paused = m_Paused;
    return kOK;
}

// Destroys the group, which the system owns, so the pointer is dead for the caller afterwards.
// Voices and child groups that point at it have to be redirected before the erase.
int ChannelGroup::release()
{
    System* system = m_System;
    // Channels and child groups fall back to the master group.
    for (auto& voice : system->m_Voices)
        if (voice.group == this)
            voice.group = system->m_Master;
    for (auto& group : system->m_Groups)
        if (group->m_Parent == this)
            group->m_Parent = system->m_Master;
    auto& groups = system->m_Groups;
    groups.erase(std::remove_if(groups.begin(), groups.end(), [this](const auto& g) { return g.get() == this; }),
                 groups.end());
    return kOK;
}

// Channel

#define KAVRA_VOICE_OR_FAIL(name)                               \
    auto* name = m_System ? m_System->Find(m_Handle) : nullptr; \
    if (!name)                                                  \
        return kErrInvalidHandle;

// The macro looks the voice up from the handle and returns kErrInvalidHandle if that playback has
// ended, even when its slot now plays something else.
int Channel::setPaused(bool paused)
{
    KAVRA_VOICE_OR_FAIL(voice);
    voice->paused = paused;
    return kOK;
}

int Channel::getPaused(bool& paused) const
{
    KAVRA_VOICE_OR_FAIL(voice);
    paused = voice->paused;
    return kOK;
}

int Channel::setVolume(float volume)
{
    KAVRA_VOICE_OR_FAIL(voice);
    // A volume that is not finite would spoil the whole mix, so it counts as silence.
    voice->volume = std::isfinite(volume) ? volume : 0.0f;
    return kOK;
}

int Channel::getVolume(float& volume) const
{
    KAVRA_VOICE_OR_FAIL(voice);
    volume = voice->volume;
    return kOK;
}

int Channel::setPitch(float pitch)
{
    KAVRA_VOICE_OR_FAIL(voice);
    // The pitch scales the step through the sound in Mix. A negative one plays backwards, and 0
    // keeps repeating the same frame.
    voice->pitch = std::isfinite(pitch) ? pitch : 1.0f;
    return kOK;
}

int Channel::setMute(bool mute)
{
    KAVRA_VOICE_OR_FAIL(voice);
    voice->mute = mute;
    return kOK;
}

int Channel::setMode(unsigned mode)
{
    KAVRA_VOICE_OR_FAIL(voice);
    // With both bits set, the later test wins and looping is off, as in playSound; with neither,
    // the voice keeps its setting.
    if (mode & kModeLoopNormal)
        voice->loop = true;
    if (mode & kModeLoopOff)
        voice->loop = false;
    return kOK;
}

int Channel::stop()
{
    KAVRA_VOICE_OR_FAIL(voice);
    voice->active = false;
    // Moves the slot on so that old handles stop matching. Slot 3 at generation 5 has handle
    // 0x503; stopping makes it 6 and the next playSound 7, handle 0x703.
    ++voice->generation;
    return kOK;
}

int Channel::isPlaying(bool& playing) const
{
    // Set before the lookup, which may return early, so a finished channel reads as not playing
    // along with the error code. A paused one still counts as playing.
    playing = false;
    KAVRA_VOICE_OR_FAIL(voice);
    playing = true;
    return kOK;
}

int Channel::setChannelGroup(ChannelGroup* group)
{
    KAVRA_VOICE_OR_FAIL(voice);
    voice->group = group ? group : m_System->m_Master;
    return kOK;
}

// Milliseconds are converted at the sound's own rate: 500 ms at 22050 Hz is frame 11025. A
// position beyond the end is accepted; the next Mix that reaches it wraps a looping voice and ends
// any other.
int Channel::setPosition(unsigned position, int timeUnit)
{
    KAVRA_VOICE_OR_FAIL(voice);
    if (timeUnit == kTimeUnitPCM)
        voice->position = position;
    else if (timeUnit == kTimeUnitMilliseconds)
        voice->position = double(position) * voice->sound->m_Rate / 1000.0;
    else
        return kErrInvalidParam;
    return kOK;
}

int Channel::getPosition(unsigned& position, int timeUnit) const
{
    KAVRA_VOICE_OR_FAIL(voice);
    if (timeUnit == kTimeUnitPCM)
        position = unsigned(voice->position);
    else if (timeUnit == kTimeUnitMilliseconds)
        position = unsigned(voice->position * 1000.0 / voice->sound->m_Rate);
    else
        return kErrInvalidParam;
    return kOK;
}

int Channel::setUserData(void* data)
{
    KAVRA_VOICE_OR_FAIL(voice);
    voice->userData = data;
    return kOK;
}

int Channel::getUserData(void** data) const
{
    KAVRA_VOICE_OR_FAIL(voice);
    *data = voice->userData;
    return kOK;
}

int Channel::set3DAttributes(const float*, const float*)
{
    // The stand-in mixes every channel flat; positions are accepted.
    KAVRA_VOICE_OR_FAIL(voice);
    return kOK;
}

// Both clocks are absolute values of the system's DSP clock, counted in output frames. Until the
// start clock the voice stays silent without advancing; an end clock of 0 means no end.
int Channel::setDelay(int delayType, uint64_t clock)
{
    KAVRA_VOICE_OR_FAIL(voice);
    if (delayType == kDelayDSPClockStart)
        voice->startClock = clock;
    else if (delayType == kDelayDSPClockEnd)
        voice->endClock = clock;
    else
        return kErrInvalidParam;
    return kOK;
}

int Channel::getDelay(int delayType, uint64_t& clock) const
{
    KAVRA_VOICE_OR_FAIL(voice);
    if (delayType == kDelayDSPClockStart)
        clock = voice->startClock;
    else if (delayType == kDelayDSPClockEnd)
        clock = voice->endClock;
    else
        return kErrInvalidParam;
    return kOK;
}

#undef KAVRA_VOICE_OR_FAIL

// System

LabelledPtr<System, kMemFMOD> System::Create()
{
    return MakeLabelled<System, kMemFMOD>();
}

System::~System()
{
    close();
}

// A handle is the slot index in the low 8 bits and the slot's generation above them. Null means
// the playback is over, and the pointer holds only until the voices are next assigned or cleared.
System::Voice* System::Find(uint32_t handle)
{
    const uint32_t index = handle & 0xff;
    if (index >= m_Voices.size())
        return nullptr;
    Voice& voice = m_Voices[index];
    return voice.active && voice.generation == (handle >> 8) ? &voice : nullptr;
}

const System::Voice* System::Find(uint32_t handle) const
{
    return const_cast<System*>(this)->Find(handle);
}

int System::getNumDrivers(int& drivers) const
{
    drivers = 0;
    return kOK;
}

int System::setOutput(int)
{
    return kOK;
}

int System::init(int maxChannels, unsigned)
{
    if (maxChannels <= 0)
        return kErrInvalidParam;
    // A larger request is cut without an error: asking for 512 gives 100 voices.
    m_Voices.assign(size_t(std::min(maxChannels, kMaxVoices)), Voice());
    m_Groups.clear();
    auto master = MakeLabelled<ChannelGroup, kMemFMOD>();
    master->m_System = this;
    master->m_Name = "master";
    // m_Groups owns the master group; m_Master only points at it.
    m_Master = master.get();
    m_Groups.push_back(std::move(master));
    m_Open = true;
    // A negative time marks that no update has run yet, so the first one only notes the time and
    // mixes nothing.
    m_LastUpdateSeconds = -1;
    return kOK;
}

// Destroys the sounds and groups, so pointers handed out to them die here. With no slots left,
// Find fails for the old channels.
int System::close()
{
    m_Voices.clear();
    m_Sounds.clear();
    m_Groups.clear();
    m_Master = nullptr;
    m_Open = false;
    return kOK;
}

int System::getSoftwareFormat(int& rate) const
{
    rate = m_Rate;
    return kOK;
}

int System::getDSPClock(uint64_t& clock) const
{
    clock = m_Clock;
    return kOK;
}

int System::getMasterChannelGroup(ChannelGroup** group)
{
    if (!m_Open)
        return kErrNotInitialized;
    *group = m_Master;
    return kOK;
}

int System::createChannelGroup(std::string_view name, ChannelGroup** group)
{
    if (!m_Open)
        return kErrNotInitialized;
    auto made = MakeLabelled<ChannelGroup, kMemFMOD>();
    made->m_System = this;
    made->m_Name = EngineString(name);
    made->m_Parent = m_Master;
    *group = made.get();
    m_Groups.push_back(std::move(made));
    return kOK;
}

int System::createSound(const void* data, unsigned mode, const CreateSoundInfo* info, Sound** sound)
{
    *sound = nullptr;
    if (!m_Open)
        return kErrNotInitialized;
    // Sounds in memory, or silent ones a user fills (open-user with raw
    // format): names of files are not opened by the stand-in.
    const bool user = (mode & kModeOpenUser) != 0;
    // Sound data must come with kModeOpenMemory, while a user sound needs kModeOpenRaw because
    // only the info can tell its format. Both need an info with a length in bytes.
    if ((!user && (!data || !(mode & kModeOpenMemory))) || (user && !(mode & kModeOpenRaw)) || !info ||
        info->length == 0)
        return kErrInvalidParam;
    auto made = MakeLabelled<Sound, kMemFMODSample>();
    made->m_System = this;
    made->m_Mode = mode;
    made->m_UserData = info->userData;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (mode & kModeOpenRaw)
    {
        const int format = info->format;
        if (format < kFormatPCM8 || format > kFormatPCMFloat || info->numChannels < 1 || info->numChannels > 8 ||
            info->defaultFrequency <= 0)
            return kErrFormat;
        made->m_Type = kSoundTypeRaw;
        made->m_Format = format;
        made->m_Channels = info->numChannels;
        made->m_Rate = info->defaultFrequency;
        made->m_Bits = format == kFormatPCMFloat ? 32 : format * 8;
        // The length is in bytes: 8000 bytes at 16 bits give 4000 silent samples, to be filled
        // through writeSamples.
        if (user)
            made->m_Samples.assign(info->length / unsigned(made->m_Bits / 8), 0.0f);
        else
            DecodePCM(bytes, info->length, made->m_Bits, format, made->m_Channels, made->m_Samples);
        // SampleValue read the bytes as unsigned, so the two halves are swapped back: byte 192,
        // which is -64 signed, came out as 0.5 and becomes -0.5.
        if (made->m_Bits == 8 && !user)
            for (float& s : made->m_Samples) // raw 8-bit data is signed
                s = s >= 0 ? s - 1.0f : s + 1.0f;
    }
    else
    {
        // The WAV header decides channels, rate and format here, not the info. The decoder's
        // reason is dropped, and the caller sees only kErrFormat.
        if (!DecodeWav(bytes, info->length, made->m_Samples, made->m_Channels, made->m_Rate, made->m_Bits,
                       made->m_Format, nullptr))
            return kErrFormat;
        made->m_Type = kSoundTypeWav;
    }
    *sound = made.get();
    m_Sounds.push_back(std::move(made));
    return kOK;
}

int System::playSound(int index, Sound* sound, bool paused, Channel* channel)
{
    *channel = Channel();
    if (!m_Open)
        return kErrNotInitialized;
    // Only -1, any free voice, is accepted; a caller cannot choose the slot.
    if (!sound || index != -1)
        return kErrInvalidParam;
    for (size_t i = 0; i < m_Voices.size(); ++i)
    {
        Voice& voice = m_Voices[i];
        if (voice.active)
            continue;
        // Kept across the reset below, because starting again from a fresh generation could make
        // an old handle valid again.
        const uint32_t generation = voice.generation + 1;
        voice = Voice();
        voice.generation = generation;
        voice.active = true;
        voice.sound = sound;
        voice.group = m_Master;
        voice.paused = paused;
        // Read once at the start, so a later Sound::setMode does not change voices already
        // playing.
        voice.loop = (sound->m_Mode & kModeLoopNormal) && !(sound->m_Mode & kModeLoopOff);
        channel->m_System = this;
        channel->m_Handle = uint32_t(i) | (generation << 8);
        return kOK;
    }
    // No running voice is stopped to make room, and the channel stays empty.
    return kErrChannelsInUse;
}

int System::getChannelsPlaying(int& count) const
{
    count = int(std::count_if(m_Voices.begin(), m_Voices.end(), [](const Voice& v) { return v.active; }));
    return kOK;
}

void System::StopSound(Sound* sound)
{
    for (Voice& voice : m_Voices)
        if (voice.active && voice.sound == sound)
        {
            voice.active = false;
            ++voice.generation;
        }
}

// False means the voice is skipped and keeps its position. A muted voice returns true with gain 0,
// so it runs on silently and ends on time.
bool System::Audible(const Voice& voice, float& gain) const
{
    if (!voice.active || voice.paused)
        return false;
    gain = voice.mute ? 0.0f : voice.volume;
    // Volumes multiply up to the master: a voice at 0.5 in a group at 0.5 under a master at 0.8
    // gives 0.2. A pause anywhere on the way holds the voice.
    for (const ChannelGroup* group = voice.group; group; group = group->m_Parent)
    {
        if (group->m_Paused)
            return false;
        gain *= group->m_Volume;
    }
    return true;
}

// Overwrites out, which must hold two floats per frame, with the sum of the audible voices. The
// sum is not clipped, so loud voices together can pass 1.
int System::Mix(float* out, int frames)
{
    if (!m_Open)
        return kErrNotInitialized;
    if (frames < 0 || (frames > 0 && !out))
        return kErrInvalidParam;
    std::fill(out, out + size_t(frames) * 2, 0.0f);
    for (Voice& voice : m_Voices)
    {
        float gain = 0;
        if (!Audible(voice, gain))
            continue;
        const Sound& sound = *voice.sound;
        const int channels = sound.m_Channels;
        const size_t length = channels ? sound.m_Samples.size() / size_t(channels) : 0;
        // Source frames per output frame: a 22050 Hz sound at pitch 1 into 44100 Hz output steps
        // by 0.5, so each frame is used twice. The position's fraction is kept, but nothing is
        // interpolated.
        const double step = double(sound.m_Rate) * voice.pitch / m_Rate;
        for (int f = 0; f < frames; ++f)
        {
            // The clock is worked out per frame, so delayed starts and ends fall on their exact
            // frame inside the buffer.
            const uint64_t clock = m_Clock + uint64_t(f);
            if (voice.endClock != 0 && clock >= voice.endClock)
            {
                voice.active = false;
                ++voice.generation;
                break;
            }
            if (clock < voice.startClock)
                continue;
            if (voice.position >= double(length) || voice.position < 0)
            {
                if (!voice.loop || length == 0)
                {
                    voice.active = false;
                    ++voice.generation;
                    break;
                }
                // Keeps the overshoot so a loop does not drift: with 100 frames, 101.5 becomes
                // 1.5. Playing backwards, -0.5 stays negative after fmod and becomes 99.5.
                voice.position = std::fmod(voice.position, double(length));
                if (voice.position < 0)
                    voice.position += double(length);
            }
            const float* frame = sound.m_Samples.data() + size_t(voice.position) * size_t(channels);
            const float left = frame[0];
            // Mono goes to both sides; of more than two channels, only the first two are heard.
            const float right = channels > 1 ? frame[1] : frame[0];
            out[2 * f] += left * gain;
            out[2 * f + 1] += right * gain;
            voice.position += step;
        }
    }
    // Advanced once after all the voices, so they share the same start clock, and also when
    // nothing is audible.
    m_Clock += uint64_t(frames);
    return kOK;
}

int System::update()
{
    if (!m_Open)
        return kErrNotInitialized;
    // The owner calls Mix itself in this mode; mixing here too would run the clock and the sounds
    // ahead.
    if (m_ManualMixing)
        return kOK;
    // No device: mix the time that passed, so sounds end when they would.
    const double now = GetTimeSinceStartup();
    if (m_LastUpdateSeconds >= 0)
    {
        const double elapsed = std::min(now - m_LastUpdateSeconds, kMaxUpdateSeconds);
        const int frames = int(elapsed * m_Rate);
        if (frames > 0)
        {
            m_Scratch.resize(size_t(frames) * 2);
            Mix(m_Scratch.data(), frames);
        }
    }
    m_LastUpdateSeconds = now;
    return kOK;
}
} // namespace AudioKit

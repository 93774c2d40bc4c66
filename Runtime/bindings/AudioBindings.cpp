// KavraEngine.AudioClip, AudioSource and AudioListener.
#include <algorithm>
#include <cmath>

#include "Runtime/audio/AudioClip.h"
#include "Runtime/audio/AudioManager.h"
#include "Runtime/audio/AudioSource.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/foundation/LogReport.h"

namespace
{
AudioClip& ClipOf(MonoObject* self)
{
    return ManagedObjectRef<AudioClip>::GetReference(self);
}

AudioSource& SourceOf(MonoObject* self)
{
    return ManagedObjectRef<AudioSource>::GetReference(self);
}

float AudioClip_get_length(MonoObject* self)
{
    return ClipOf(self).GetLengthSeconds();
}
int AudioClip_get_samples(MonoObject* self)
{
    return int(ClipOf(self).GetSampleCount());
}
int AudioClip_get_channels(MonoObject* self)
{
    return ClipOf(self).GetChannelCount();
}
int AudioClip_get_frequency(MonoObject* self)
{
    return ClipOf(self).GetFrequency();
}
bool AudioClip_get_isReadyToPlay(MonoObject* self)
{
    return ClipOf(self).HasSound();
}

// A new, empty clip for a script; Init_Internal gives it its name and format.
MonoObject* AudioClip_Construct_Internal()
{
    // The clip is reset before its wrapper is handed out, so a script never holds one that has
    // skipped that step.
    AudioClip* clip = NewObjectFromCode<AudioClip>(kMemBaseObject);
    ResetNewObject(clip);
    return GetManagedWrapper(clip);
}
void AudioClip_Init_Internal(MonoObject* self, MonoString* name, int lengthSamples, int channels, int frequency,
                             bool threeD, bool)
{
    // Samples a script streams in through callbacks are not kept apart yet:
    // every script clip holds its samples.
    ClipOf(self).InitScriptClip(BindingStringToCpp(name).c_str(), lengthSamples, channels, frequency, threeD);
}
// Copies samples into the caller's array and reports unusable arguments by returning false,
// whereas SetData raises an error for a bad offset or bad data. The offset is checked only for
// being negative; whether it lies past the end is left to the clip.
bool AudioClip_GetData(MonoObject* self, MonoArray* data, int offsetSamples)
{
    AudioClip& clip = ClipOf(self);
    const int length = data ? ManagedArrayLength(data) : 0;
    // A null array was given length 0 above, so it fails here together with an empty one. The
    // channel test also protects the division below from a zero divisor.
    if (length <= 0 || clip.GetChannelCount() <= 0 || offsetSamples < 0)
        return false;
    // The array length counts single floats, while the clip is asked for samples per channel. With
    // 2 channels, 2048 floats ask for 1024 samples; 7 floats ask for 3, and the odd last slot is
    // not part of the request.
    return clip.GetData(static_cast<float*>(ManagedArrayElementAddress(data, 0, sizeof(float))),
                        unsigned(length) / unsigned(clip.GetChannelCount()), unsigned(offsetSamples));
}
bool AudioClip_SetData(MonoObject* self, MonoArray* data, int offsetSamples)
{
    AudioClip& clip = ClipOf(self);
    // The offset is checked before the data, so a call with both wrong reports the offset. In a
    // clip of 1000 samples, 999 passes and 1000 raises. A clip with no samples refuses every
    // offset, 0 included.
    if (offsetSamples < 0 || unsigned(offsetSamples) >= clip.GetSampleCount())
        RaiseArgumentError("%s", "AudioClip.SetData failed; invalid offsetSamples");
    const int length = data ? ManagedArrayLength(data) : 0;
    // Null and empty arrays raise the same error. The code after both raises relies on
    // RaiseArgumentError not returning.
    if (length <= 0)
        RaiseArgumentError("%s", "AudioClip.SetData failed; invalid data");
    // A clip without channels gives false instead of an error, and the test keeps the division
    // below from dividing by zero.
    if (clip.GetChannelCount() <= 0)
        return false;
    // The length is converted to samples per channel as in GetData. It is not cut to the room
    // left: for a stereo clip of 1000 samples, 400 floats at offset 900 ask for 200 samples where
    // 100 remain, and the clip has to deal with the excess.
    return clip.SetData(static_cast<const float*>(ManagedArrayElementAddress(data, 0, sizeof(float))),
                        unsigned(length) / unsigned(clip.GetChannelCount()), unsigned(offsetSamples));
}

float AudioSource_get_volume(MonoObject* self)
{
    return SourceOf(self).GetVolume();
}
void AudioSource_set_volume(MonoObject* self, float value)
{
    SourceOf(self).SetVolume(value);
}
float AudioSource_get_pitch(MonoObject* self)
{
    return SourceOf(self).GetPitch();
}
// A non-finite pitch is refused with a warning, without looking at the source.
void AudioSource_set_pitch(MonoObject* self, float value)
{
    if (!std::isfinite(value))
    {
        // GetPtr is used instead of SourceOf because the source serves only to label the warning;
        // if there is none, the warning is still given, with instance ID 0.
        AudioSource* source = ManagedObjectRef<AudioSource>::GetPtr(self);
        // A value that is not finite is either NaN or an infinity, so testing for NaN is enough to
        // choose the message.
        WarningStringWithID(std::isnan(value) ? "Attempt to set pitch to NaN value from script ignored!"
                                              : "Attempt to set pitch to infinite value from script ignored!",
                            source ? source->GetInstanceID() : 0);
        // Leaving here keeps the pitch the source already had.
        return;
    }
    SourceOf(self).SetPitch(value);
}
float AudioSource_get_time(MonoObject* self)
{
    return SourceOf(self).GetTime();
}
void AudioSource_set_time(MonoObject* self, float value)
{
    SourceOf(self).SetTime(value);
}
int AudioSource_get_timeSamples(MonoObject* self)
{
    return int(SourceOf(self).GetTimeSamples());
}
void AudioSource_set_timeSamples(MonoObject* self, int value)
{
    // Negative positions are raised to 0 before the cast. Without that, -5 would wrap to
    // 4294967291 and become a huge position.
    SourceOf(self).SetTimeSamples(unsigned(std::max(value, 0)));
}
void AudioSource_SetScheduledStartTime(MonoObject* self, double time)
{
    SourceOf(self).SetScheduledStartTime(time);
}
void AudioSource_SetScheduledEndTime(MonoObject* self, double time)
{
    SourceOf(self).SetScheduledEndTime(time);
}
void AudioSource_PlayDelayed(MonoObject* self, float delay)
{
    // Play takes one number for two meanings, told apart by sign: a delay in seconds is passed
    // negated, while PlayScheduled passes its time as a positive value. A delay of 2.5 therefore
    // becomes -2.5. A negative delay becomes 0.0, since negating it would turn it into a scheduled
    // time.
    SourceOf(self).Play(delay < 0 ? 0.0 : -double(delay));
}
void AudioSource_PlayScheduled(MonoObject* self, double time)
{
    // A negative time would be taken for a delay under the sign convention used by PlayDelayed, so
    // it is replaced by 0.0. A time of 12.5 is passed unchanged.
    SourceOf(self).Play(time < 0 ? 0.0 : time);
}
bool AudioSource_get_loop(MonoObject* self)
{
    return SourceOf(self).GetLoop();
}
void AudioSource_set_loop(MonoObject* self, bool value)
{
    SourceOf(self).SetLoop(value);
}
bool AudioSource_get_mute(MonoObject* self)
{
    return SourceOf(self).GetMute();
}
void AudioSource_set_mute(MonoObject* self, bool value)
{
    SourceOf(self).SetMute(value);
}
bool AudioSource_get_playOnAwake(MonoObject* self)
{
    return SourceOf(self).GetPlayOnAwake();
}
void AudioSource_set_playOnAwake(MonoObject* self, bool value)
{
    SourceOf(self).SetPlayOnAwake(value);
}
bool AudioSource_get_isPlaying(MonoObject* self)
{
    return SourceOf(self).IsPlaying();
}
MonoObject* AudioSource_get_clip(MonoObject* self)
{
    return GetManagedWrapper(SourceOf(self).GetClip());
}
// A null or destroyed clip becomes none.
void AudioSource_set_clip(MonoObject* self, MonoObject* clip)
{
    // GetPtr is used here because having no clip is a valid setting, unlike a missing source,
    // which goes through GetReference.
    SourceOf(self).SetClip(ManagedObjectRef<AudioClip>::GetPtr(clip));
}
// The delay counts samples of a 44100 Hz clock.
void AudioSource_Play(MonoObject* self, UInt64 delay)
{
    // The warning does not stop playback; the delay is still honoured below. As in the pitch
    // setter, a missing source only changes the ID in the warning to 0.
    if (delay != 0)
    {
        AudioSource* source = ManagedObjectRef<AudioSource>::GetPtr(self);
        WarningStringWithID(
            "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!",
            source ? source->GetInstanceID() : 0);
    }
    // Converts samples to seconds and negates them in one step, because Play reads negative values
    // as delays. A delay of 22050 becomes -0.5, half a second; a delay of 0 becomes negative zero,
    // which compares equal to 0.
    SourceOf(self).Play(double(delay) * (-1.0 / 44100.0));
}
void AudioSource_Stop(MonoObject* self)
{
    SourceOf(self).Stop(true);
}
void AudioSource_INTERNAL_CALL_Pause(MonoObject* self)
{
    SourceOf(self).Pause();
}
// A missing clip is no error: nothing plays and the source is not looked at.
void AudioSource_PlayOneShot(MonoObject* self, MonoObject* clip, float volumeScale)
{
    // The clip is resolved before the source, so a call with neither returns quietly and never
    // reaches SourceOf.
    AudioClip* native = ManagedObjectRef<AudioClip>::GetPtr(clip);
    if (!native)
        return;
    SourceOf(self).PlayOneShot(*native, volumeScale);
}

float AudioListener_get_volume()
{
    // Volume and pause belong to the audio manager, not to a listener object, which is why these
    // four calls take no self. Without a manager the volume reads as 0.
    AudioManager* manager = GetAudioManagerPtr();
    return manager ? manager->GetVolume() : 0.0f;
}
void AudioListener_set_volume(float value)
{
    // Without a manager the value is dropped, not stored, so it will not be applied to a manager
    // that appears later.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetVolume(value);
}
bool AudioListener_get_pause()
{
    AudioManager* manager = GetAudioManagerPtr();
    // The null test comes first, so a missing manager reads as not paused.
    return manager && manager->GetPause();
}
void AudioListener_set_pause(bool value)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPause(value);
}

// Unlike volume and pause, this setting belongs to a single listener, so the call needs a self.
// The mode crosses as a plain int, and the setter passes it on without a range check.
int AudioListener_get_velocityUpdateMode(MonoObject* self)
{
    return ManagedObjectRef<AudioListener>::GetReference(self).GetVelocityUpdateMode();
}
void AudioListener_set_velocityUpdateMode(MonoObject* self, int mode)
{
    ManagedObjectRef<AudioListener>::GetReference(self).SetVelocityUpdateMode(mode);
}

double AudioSettings_get_dspTime()
{
    AudioManager* manager = GetAudioManagerPtr();
    // A result of 0.0 can mean that there is no manager, so it does not prove that the audio clock
    // has just started.
    return manager ? manager->GetDSPTime() : 0.0;
}
int AudioSettings_get_outputSampleRate()
{
    AudioManager* manager = GetAudioManagerPtr();
    // The rate is 0 when there is no manager, so code that divides by it must test for that first.
    return manager ? manager->GetOutputSampleRate() : 0;
}

// One table serves four managed classes, AudioSettings among them. The strings are the names
// managed code binds to, so renaming a function here is harmless, but changing a string breaks its
// link to the managed method.
const InternalCallEntry kCalls[] = {
    InternalCall<&AudioClip_get_length>("KavraEngine.AudioClip::get_length"),
    InternalCall<&AudioClip_get_samples>("KavraEngine.AudioClip::get_samples"),
    InternalCall<&AudioClip_get_channels>("KavraEngine.AudioClip::get_channels"),
    InternalCall<&AudioClip_get_frequency>("KavraEngine.AudioClip::get_frequency"),
    InternalCall<&AudioClip_get_isReadyToPlay>("KavraEngine.AudioClip::get_isReadyToPlay"),
    InternalCall<&AudioClip_Construct_Internal>("KavraEngine.AudioClip::Construct_Internal"),
    InternalCall<&AudioClip_Init_Internal>("KavraEngine.AudioClip::Init_Internal"),
    InternalCall<&AudioClip_GetData>("KavraEngine.AudioClip::GetData"),
    InternalCall<&AudioClip_SetData>("KavraEngine.AudioClip::SetData"),
    InternalCall<&AudioSource_get_volume>("KavraEngine.AudioSource::get_volume"),
    InternalCall<&AudioSource_set_volume>("KavraEngine.AudioSource::set_volume"),
    InternalCall<&AudioSource_get_pitch>("KavraEngine.AudioSource::get_pitch"),
    InternalCall<&AudioSource_set_pitch>("KavraEngine.AudioSource::set_pitch"),
    InternalCall<&AudioSource_get_loop>("KavraEngine.AudioSource::get_loop"),
    InternalCall<&AudioSource_set_loop>("KavraEngine.AudioSource::set_loop"),
    InternalCall<&AudioSource_get_mute>("KavraEngine.AudioSource::get_mute"),
    InternalCall<&AudioSource_set_mute>("KavraEngine.AudioSource::set_mute"),
    InternalCall<&AudioSource_get_playOnAwake>("KavraEngine.AudioSource::get_playOnAwake"),
    InternalCall<&AudioSource_set_playOnAwake>("KavraEngine.AudioSource::set_playOnAwake"),
    InternalCall<&AudioSource_get_isPlaying>("KavraEngine.AudioSource::get_isPlaying"),
    InternalCall<&AudioSource_get_clip>("KavraEngine.AudioSource::get_clip"),
    InternalCall<&AudioSource_set_clip>("KavraEngine.AudioSource::set_clip"),
    InternalCall<&AudioSource_Play>("KavraEngine.AudioSource::Play"),
    InternalCall<&AudioSource_PlayDelayed>("KavraEngine.AudioSource::PlayDelayed"),
    InternalCall<&AudioSource_PlayScheduled>("KavraEngine.AudioSource::PlayScheduled"),
    InternalCall<&AudioSource_SetScheduledStartTime>("KavraEngine.AudioSource::SetScheduledStartTime"),
    InternalCall<&AudioSource_SetScheduledEndTime>("KavraEngine.AudioSource::SetScheduledEndTime"),
    InternalCall<&AudioSource_get_time>("KavraEngine.AudioSource::get_time"),
    InternalCall<&AudioSource_set_time>("KavraEngine.AudioSource::set_time"),
    InternalCall<&AudioSource_get_timeSamples>("KavraEngine.AudioSource::get_timeSamples"),
    InternalCall<&AudioSource_set_timeSamples>("KavraEngine.AudioSource::set_timeSamples"),
    InternalCall<&AudioSource_Stop>("KavraEngine.AudioSource::Stop"),
    InternalCall<&AudioSource_INTERNAL_CALL_Pause>("KavraEngine.AudioSource::INTERNAL_CALL_Pause"),
    InternalCall<&AudioSource_PlayOneShot>("KavraEngine.AudioSource::PlayOneShot"),
    InternalCall<&AudioListener_get_volume>("KavraEngine.AudioListener::get_volume"),
    InternalCall<&AudioListener_set_volume>("KavraEngine.AudioListener::set_volume"),
    InternalCall<&AudioListener_get_pause>("KavraEngine.AudioListener::get_pause"),
    InternalCall<&AudioListener_set_pause>("KavraEngine.AudioListener::set_pause"),
    InternalCall<&AudioListener_get_velocityUpdateMode>("KavraEngine.AudioListener::get_velocityUpdateMode"),
    InternalCall<&AudioListener_set_velocityUpdateMode>("KavraEngine.AudioListener::set_velocityUpdateMode"),
    InternalCall<&AudioSettings_get_dspTime>("KavraEngine.AudioSettings::get_dspTime"),
    InternalCall<&AudioSettings_get_outputSampleRate>("KavraEngine.AudioSettings::get_outputSampleRate"),
};
} // namespace

// The table has internal linkage through the unnamed namespace, which lets other binding files use
// the name kCalls too. This line makes it available under the name Audio.
KAVRA_INTERNAL_CALL_TABLE(Audio, kCalls);

/*
 * Holds the process's one audio manager and forwards the player's pause and update calls to it.
 * InitializeAudioModule creates the manager before it publishes the interface, and
 * CleanupAudioModule withdraws the interface before it destroys the manager.
 */
#include "Runtime/audio/AudioModule.h"

#include "Runtime/audio/AudioClip.h"
#include "Runtime/audio/AudioManager.h"
#include "Runtime/audio/AudioSource.h"
#include "Runtime/player/ModuleInterfaces.h"

namespace
{
// Null before initialization and after cleanup, hence the checks in the forwarding calls below.
LabelledPtr<AudioManager, kMemAudio> g_AudioManager;

class AudioModule : public IAudio
{
public:
    void SetPause(bool pause) override
    {
        if (g_AudioManager)
            g_AudioManager->SetPause(pause);
    }
    void FixedUpdate() override
    {
        if (g_AudioManager)
            g_AudioManager->FixedUpdate();
    }
    void Update() override
    {
        if (g_AudioManager)
            g_AudioManager->Update();
    }
    // Video textures are the platform layer's; none play on this one.
    void StopVideoTextures() override {}
    void UpdateVideoTextures() override {}
    void PauseVideoTextures() override {}
};

AudioModule g_AudioModule;
} // namespace

AudioManager* GetAudioManagerPtr()
{
    return g_AudioManager.get();
}

void RegisterAudioClasses()
{
    AudioClip::RegisterClass();
    AudioBehaviour::RegisterClass();
    AudioListener::RegisterClass();
    AudioSource::RegisterClass();
}

void InitializeAudioModule()
{
    // A repeated call keeps the manager and does not try to open the mixer again. When InitFMOD
    // fails the manager stays but is closed, so its calls do nothing.
    if (!g_AudioManager)
    {
        g_AudioManager = MakeLabelled<AudioManager, kMemAudio>();
        g_AudioManager->InitFMOD();
    }
    SetIAudio(&g_AudioModule);
}

void CleanupAudioModule()
{
    SetIAudio(nullptr);
    g_AudioManager.reset();
}

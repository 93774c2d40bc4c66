// One frame of the default data's level 0 through the player's own start-up,
// without a device and with the level's camera disabled (nothing is drawn):
// the demo behaviour's Update through the scripting runtime, its delayed
// calls, the managers and every phase of the loop. The demo's console lines
// go to a null writer.
#include <benchmark/benchmark.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <string>

#include "Runtime/camera/Camera.h"
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/loop/PlayerStartup.h"

namespace
{
void SilenceManagedConsole()
{
    MonoClass* console = mono_class_from_name(mono_get_corlib(), "System", "Console");
    MonoClass* writer = mono_class_from_name(mono_get_corlib(), "System.IO", "TextWriter");
    MonoMethod* setOut = console ? mono_class_get_method_from_name(console, "SetOut", 1) : nullptr;
    MonoClassField* null = writer ? mono_class_get_field_from_name(writer, "Null") : nullptr;
    if (!setOut || !null)
        return;
    mono_runtime_class_init(mono_class_vtable(mono_domain_get(), writer));
    MonoObject* nullWriter = nullptr;
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), writer), null, &nullWriter);
    void* args[1] = {nullWriter};
    mono_runtime_invoke(setOut, nullptr, args, nullptr);
}

bool StartDemoPlayer()
{
    const std::string data = KAVRA_DEFAULT_DATA_PATH;
    if (!PlayerInitializeMono(data + "/Managed") || !PlayerInitEngineNoGraphics(data, data) ||
        !PlayerInitEngineGraphics())
        return false;
    LoadStartupLevel();
    DynamicArray<Camera*> cameras;
    FindObjectsOfType<Camera>(cameras);
    for (Camera* camera : cameras)
        camera->SetEnabled(false);
    SilenceManagedConsole();
    return true;
}

void BM_DemoPlayerFrame(benchmark::State& state)
{
    static const bool started = StartDemoPlayer();
    if (!started)
    {
        state.SkipWithError("the player did not start on the default data");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(PlayerLoop());
}
BENCHMARK(BM_DemoPlayerFrame);
} // namespace

BENCHMARK_MAIN();

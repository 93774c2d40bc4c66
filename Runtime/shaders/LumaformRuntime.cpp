/*
 * Keeps the shader runtime's process-wide objects: a global property sheet, two lists of texture
 * environments, the maximum LOD and an initialized flag. InitializeLumaform creates the sheet and
 * the default environments, and CleanupLumaform releases them and clears the flag, so the pair can
 * run again. The texture environment getters build their list on first use, so they also work
 * outside that pair. The name tables have their own clean-up function, which is registered with
 * the init/cleanup registry and is also called by CleanupLumaform.
 */
#include "Runtime/shaders/LumaformRuntime.h"

#include "Runtime/foundation/InitCleanup.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/LumaformParser.h"
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderTags.h"
#include "Runtime/shaders/TextureEnvironment.h"

#include <climits>
#include <vector>

namespace
{
bool g_Initialized = false;
int g_GlobalMaximumLOD = INT_MAX;
Lumaform::RuntimePropertySheet* g_GlobalProperties = nullptr;
std::vector<Lumaform::TextureEnvironment*>* g_DefaultTexEnvs = nullptr;
std::vector<Lumaform::TextureEnvironment*>* g_BuiltinTexEnvs = nullptr;

// With perDimension, entry i is built from (i, i), so a dimension can serve directly as the index
// into the list. The caller owns the list and its entries.
std::vector<Lumaform::TextureEnvironment*>* MakeEnvironments(int count, bool perDimension)
{
    auto* v = new std::vector<Lumaform::TextureEnvironment*>;
    for (int i = 0; i < count; ++i)
        v->push_back(perDimension ? new Lumaform::TextureEnvironment(i, i) : new Lumaform::TextureEnvironment());
    return v;
}

// Takes the pointer by reference and nulls it, so a second call does nothing and the lazy getters
// see that they must build a new list.
void FreeEnvironments(std::vector<Lumaform::TextureEnvironment*>*& v)
{
    if (!v)
        return;
    for (auto* e : *v)
        delete e;
    delete v;
    v = nullptr;
}

const RegisterRuntimeInitializeAndCleanup g_NamesCleanup(nullptr, &CleanupLumaformNames);
} // namespace

namespace Lumaform
{
// Null before InitializeLumaform and after CleanupLumaform.
RuntimePropertySheet* GetGlobalProperties()
{
    // Whoever reaches the global values may change them: a held-back draw
    // goes out first with the values it was set up with.
    FlushPendingDraw();
    return g_GlobalProperties;
}

TextureEnvironment& GetDefaultTexEnv(int dimension)
{
    if (!g_DefaultTexEnvs)
        g_DefaultTexEnvs = MakeEnvironments(6, true);
    // The list has six entries, 0 to 5; a dimension of 6 or -1 gets the kTexDimAny entry instead
    // of reading past the end.
    if (dimension < 0 || dimension > 5)
        dimension = kTexDimAny;
    return *(*g_DefaultTexEnvs)[dimension];
}

TextureEnvironment& GetBuiltinTexEnv(int index)
{
    if (!g_BuiltinTexEnvs)
        g_BuiltinTexEnvs = MakeEnvironments(kShaderTexEnvCount, false);
    if (index < 0 || index >= kShaderTexEnvCount)
        index = 0;
    return *(*g_BuiltinTexEnvs)[index];
}

BuiltinShaderParamValues& GetBuiltinParamValues()
{
    // The device's own values win; the static set only stands in while there is no current device,
    // and it is kept for the life of the process.
    if (GfxDevice* device = CurrentGfxDevice())
        return device->GetBuiltinParamValues();
    static BuiltinShaderParamValues* values = new BuiltinShaderParamValues;
    return *values;
}
} // namespace Lumaform

void InitializeLumaform()
{
    if (g_Initialized)
        return;
    g_Initialized = true;
    InstallPropertyNameHook();
    g_GlobalMaximumLOD = INT_MAX;
    g_GlobalProperties = new Lumaform::RuntimePropertySheet();
    if (!g_DefaultTexEnvs)
        g_DefaultTexEnvs = MakeEnvironments(6, true);
}

bool IsLumaformInitialized()
{
    return g_Initialized;
}

void CleanupLumaform()
{
    if (g_GlobalProperties)
    {
        g_GlobalProperties->Release();
        g_GlobalProperties = nullptr;
    }
    FreeEnvironments(g_DefaultTexEnvs);
    FreeEnvironments(g_BuiltinTexEnvs);
    CleanupLumaformNames();
    ClearCurrentShaderName();
    g_Initialized = false;
}

void CleanupLumaformNames()
{
    CleanupPropertyNames();
    CleanupShaderTags();
    CleanupShaderKeywords();
}

int GetGlobalMaximumShaderLOD()
{
    return g_GlobalMaximumLOD;
}

void SetGlobalMaximumShaderLOD(int lod)
{
    g_GlobalMaximumLOD = lod;
}

// KavraEngine.SystemInfo, Profiler, CrashReport and Cursor, and the
// development-only Reproduction and RuntimeUndo calls of the player.
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/objects/CursorRegistry.h"
#include "Runtime/player/DeviceServices.h"

namespace
{
MonoString* NewString(const EngineString& text)
{
    return NewManagedString(text.view());
}

// ---- SystemInfo: the device's facts and the capability record the
// graphics device filled at start-up.
MonoString* SystemInfo_get_operatingSystem()
{
    // The returned text lives until the end of this full expression, so the view that NewString
    // takes of it stays valid while the managed string is built.
    return NewString(GetDeviceSystem().GetOperatingSystem());
}

MonoString* SystemInfo_get_processorType()
{
    return NewString(GetDeviceSystem().GetProcessorType());
}

int SystemInfo_get_processorCount()
{
    // Asked anew on each call, unlike the memory size below, which is kept after the first query.
    return GetDeviceSystem().GetProcessorCount();
}

// Asked of the system once.
int SystemInfo_get_systemMemorySize()
{
    // A function-local static is initialised on the first call, and the language makes that
    // initialisation thread-safe. Later calls return the same number even if the system would by
    // then answer differently.
    static const int memoryMB = GetDeviceSystem().GetPhysicalMemoryMB();
    return memoryMB;
}

int SystemInfo_get_graphicsMemorySize()
{
    // The cast fits the capability field to the int the managed property returns; the value stays
    // in megabytes, as the field's name has it.
    return int(gGraphicsCaps.videoMemoryMB);
}

MonoString* SystemInfo_get_graphicsDeviceName()
{
    // The three graphics strings come straight from the capability record, so no device call is
    // made and they stay the same for as long as the record does.
    return NewManagedString(gGraphicsCaps.renderer);
}

MonoString* SystemInfo_get_graphicsDeviceVendor()
{
    return NewManagedString(gGraphicsCaps.vendor);
}

MonoString* SystemInfo_get_graphicsDeviceVersion()
{
    return NewManagedString(gGraphicsCaps.deviceVersion);
}

int SystemInfo_get_graphicsDeviceID()
{
    return gGraphicsCaps.rendererId;
}

int SystemInfo_get_graphicsDeviceVendorID()
{
    return gGraphicsCaps.vendorId;
}

int SystemInfo_get_graphicsShaderLevel()
{
    return gGraphicsCaps.shaderLevel;
}

int SystemInfo_get_graphicsPixelFillrate()
{
    // A constant: no capability field is consulted, so scripts see -1 on whatever device they run.
    return -1;
}

// The common gate for the render-texture features below. Shadows, cubemap targets, image effects,
// target count and format queries test it first, so with it false they report no support whatever
// their own fields say.
bool RenderTexturesSupported()
{
    return gGraphicsCaps.hasRenderToTexture;
}

MonoBoolean SystemInfo_get_supportsShadows()
{
    // Three conditions must hold together: render textures at all, the render-texture format at
    // index 1, and the device's own shadow flag. A device with the shadow flag set but without
    // that format still answers false.
    return RenderTexturesSupported() && gGraphicsCaps.supportsRenderTextureFormat[1] && gGraphicsCaps.hasShadowsSupport;
}

MonoBoolean SystemInfo_get_supportsRenderTextures()
{
    return RenderTexturesSupported();
}

MonoBoolean SystemInfo_get_supportsRenderToCubemap()
{
    return RenderTexturesSupported() && gGraphicsCaps.hasRenderToCubemap;
}

MonoBoolean SystemInfo_get_supportsImageEffects()
{
    // Needs a shader level of at least 20 on top of render textures: level 20 passes, while level
    // 19 fails even where render textures work.
    return RenderTexturesSupported() && gGraphicsCaps.shaderLevel >= 20;
}

// One body for the plain yes/no capabilities. The member pointer is a template argument, so
// SystemInfo_Capability<&GfxDeviceCaps::hasStencil> is a function of its own with its own address,
// which is what InternalCall needs in the table. A new flag without further conditions needs just
// a table entry.
template<bool GfxDeviceCaps::*Flag>
MonoBoolean SystemInfo_Capability()
{
    return gGraphicsCaps.*Flag;
}

int SystemInfo_get_supportedRenderTargetCount()
{
    // Without render textures the count is 0, even if maxRenderTargets holds some other number.
    return RenderTexturesSupported() ? gGraphicsCaps.maxRenderTargets : 0;
}

MonoBoolean SystemInfo_get_supportsVertexPrograms()
{
    return true;
}

MonoBoolean SystemInfo_SupportsRenderTextureFormat(int format)
{
    // The unsigned cast folds both range tests into one: -1 becomes 4294967295 and fails the same
    // comparison as a format that is too large.
    if (unsigned(format) >= unsigned(kRTFormatCount))
        RaiseArgumentError("%s", "Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat");
    // Indexes the array with the script's number, so it depends on the check above having left the
    // function for a value out of range.
    return RenderTexturesSupported() && gGraphicsCaps.supportsRenderTextureFormat[format];
}

int SystemInfo_get_npotSupport()
{
    // Passed on as a number rather than a yes/no, since the managed property is an int.
    return gGraphicsCaps.npotTextures;
}

MonoString* SystemInfo_get_deviceUniqueIdentifier()
{
    return NewString(GetDeviceSystem().GetDeviceUniqueIdentifier());
}

MonoString* SystemInfo_get_deviceName()
{
    return NewString(GetDeviceSystem().GetDeviceName());
}

MonoString* SystemInfo_get_deviceModel()
{
    return NewString(GetDeviceSystem().GetDeviceModel());
}

// Registered for both the accelerometer and the location service, which are reported as present
// without asking the device. The gyroscope and vibration below are real queries.
MonoBoolean SystemInfo_Always()
{
    return true;
}

MonoBoolean SystemInfo_get_supportsGyroscope()
{
    return GetDeviceInput().IsGyroAvailable();
}

MonoBoolean SystemInfo_get_supportsVibration()
{
    return GetDeviceSystem().SupportsVibration();
}

// A handheld.
int SystemInfo_get_deviceType()
{
    return 1;
}

int SystemInfo_get_maxTextureSize()
{
    return gGraphicsCaps.maxTextureSize;
}

// ---- Profiler: there is no profiler in the player.
void ProfilerNotSupported()
{
    // The shared answer of the Profiler setters: an error goes to the log and nothing is raised,
    // so a script that sets a profiler property carries on.
    ErrorString("Profiler is not supported in this build");
}

// Serves get_supported, get_enabled and get_enableBinaryLog. Setting either flag to true logs an
// error and the matching getter still reads false.
MonoBoolean Profiler_False()
{
    return false;
}

MonoString* Profiler_get_logFile()
{
    // A null managed string, not an empty one; a script reading logFile has to allow for null.
    return nullptr;
}

void Profiler_set_logFile(MonoString*)
{
    ProfilerNotSupported();
}

// Shared by set_enabled and set_enableBinaryLog. The value is unnamed because it is dropped, even
// when it is false.
void Profiler_SetFlag(MonoBoolean)
{
    ProfilerNotSupported();
}

void Profiler_AddFramesFromFile(MonoString*)
{
}

// Also bound to BeginSampleOnly. It stays silent, unlike the setters, so sampling calls left in
// per-frame code do not flood the log.
void Profiler_BeginSample(MonoString*)
{
}

void Profiler_EndSample()
{
}

// Answers get_usedHeapSize, GetMonoHeapSize and GetMonoUsedSize with 0, whereas the three totals
// further down are real figures from the memory manager.
uint32_t Profiler_Zero()
{
    return 0;
}

int Profiler_GetRuntimeMemorySize(MonoObject*)
{
    return 0;
}

uint32_t Profiler_GetTotalAllocatedMemory()
{
    // The result type is 32 bits wide, so the cast keeps the low 32 bits of the manager's total.
    // The two functions below do the same.
    return uint32_t(MemoryManager::Instance().GetTotalAllocatedMemory());
}

uint32_t Profiler_GetTotalUnusedReservedMemory()
{
    return uint32_t(MemoryManager::Instance().GetTotalUnusedReservedMemory());
}

uint32_t Profiler_GetTotalReservedMemory()
{
    return uint32_t(MemoryManager::Instance().GetTotalReservedMemory());
}

// ---- CrashReport: the reports earlier runs left behind.
MonoArray* CrashReport_GetReports()
{
    DynamicArray<EngineString> ids;
    GetDeviceSystem().GetCrashReportList(ids);
    // Sized from the list, so no reports gives an empty array rather than null. The elements are
    // string references, hence the pointer-sized element and the one-by-one store below instead of
    // a block copy.
    MonoArray* array = NewManagedArray(mono_get_string_class(), int(sizeof(MonoObject*)), int(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i)
        SetManagedArrayElementRef(array, int(i), reinterpret_cast<MonoObject*>(NewManagedString(ids[i].view())));
    return array;
}

// An unknown report gives time 0 and an empty text.
void CrashReport_GetReportData(MonoString* id, double* time, MonoString** text)
{
    double seconds = 0;
    EngineString body;
    // Both results are reset on failure, so whatever a failed lookup may have written to them
    // cannot reach the script; time and text are then set on either path.
    if (!GetDeviceSystem().GetCrashReportData(ScriptingStringToCpp(id).view(), seconds, body))
    {
        seconds = 0;
        body.clear();
    }
    *time = seconds;
    *text = NewManagedString(body.view());
}

// True when the report was there and is gone.
MonoBoolean CrashReport_RemoveReport(MonoString* id)
{
    // The managed id is converted to a native string that lives to the end of this expression,
    // long enough for the view passed to the call.
    return GetDeviceSystem().RemoveCrashReport(ScriptingStringToCpp(id).view());
}

// ---- Cursor: a null texture selects the default cursor; the mode has no
// effect.
void Cursor_INTERNAL_CALL_SetCursor(MonoObject* texture, const Vector2f* hotspot, int)
{
    // The hotspot is read without a test, so the caller must pass a valid pointer even when the
    // texture is null.
    SetCursorImage(ManagedObjectRef<Texture2D>::GetPtr(texture), hotspot->x, hotspot->y);
}

// ---- Reproduction and RuntimeUndo
void Reproduction_CaptureScreenshot()
{
    // Raises on each call, so the script gets an exception instead of a screenshot that silently
    // does not appear.
    RaiseKavraException("%s", "This method only works with internal development builds.");
}

// The three undo entries do nothing and accept whatever they are given, so scripts that record
// undo steps run unchanged in the player without keeping a history.
void RuntimeUndo_SetTransformParent(MonoObject*, MonoObject*, MonoString*)
{
}

void RuntimeUndo_RecordObject(MonoObject*, MonoString*)
{
}

void RuntimeUndo_RecordObjects(MonoArray*, MonoString*)
{
}

// Pairs native functions with the full managed names by which Mono looks up internal calls, so a
// string must match its managed declaration exactly. The functions' signatures must match too,
// since arguments arrive as the managed side passes them.
const InternalCallEntry kCalls[] = {
    InternalCall<&SystemInfo_get_operatingSystem>("KavraEngine.SystemInfo::get_operatingSystem"),
    InternalCall<&SystemInfo_get_processorType>("KavraEngine.SystemInfo::get_processorType"),
    InternalCall<&SystemInfo_get_processorCount>("KavraEngine.SystemInfo::get_processorCount"),
    InternalCall<&SystemInfo_get_systemMemorySize>("KavraEngine.SystemInfo::get_systemMemorySize"),
    InternalCall<&SystemInfo_get_graphicsMemorySize>("KavraEngine.SystemInfo::get_graphicsMemorySize"),
    InternalCall<&SystemInfo_get_graphicsDeviceName>("KavraEngine.SystemInfo::get_graphicsDeviceName"),
    InternalCall<&SystemInfo_get_graphicsDeviceVendor>("KavraEngine.SystemInfo::get_graphicsDeviceVendor"),
    InternalCall<&SystemInfo_get_graphicsDeviceVersion>("KavraEngine.SystemInfo::get_graphicsDeviceVersion"),
    InternalCall<&SystemInfo_get_graphicsDeviceID>("KavraEngine.SystemInfo::get_graphicsDeviceID"),
    InternalCall<&SystemInfo_get_graphicsDeviceVendorID>("KavraEngine.SystemInfo::get_graphicsDeviceVendorID"),
    InternalCall<&SystemInfo_get_graphicsShaderLevel>("KavraEngine.SystemInfo::get_graphicsShaderLevel"),
    InternalCall<&SystemInfo_get_graphicsPixelFillrate>("KavraEngine.SystemInfo::get_graphicsPixelFillrate"),
    InternalCall<&SystemInfo_get_supportsShadows>("KavraEngine.SystemInfo::get_supportsShadows"),
    InternalCall<&SystemInfo_get_supportsRenderTextures>("KavraEngine.SystemInfo::get_supportsRenderTextures"),
    InternalCall<&SystemInfo_get_supportsRenderToCubemap>("KavraEngine.SystemInfo::get_supportsRenderToCubemap"),
    InternalCall<&SystemInfo_get_supportsImageEffects>("KavraEngine.SystemInfo::get_supportsImageEffects"),
    InternalCall<&SystemInfo_Capability<&GfxDeviceCaps::has3DTexture>>(
        "KavraEngine.SystemInfo::get_supports3DTextures"),
    InternalCall<&SystemInfo_Capability<&GfxDeviceCaps::hasComputeShader>>(
        "KavraEngine.SystemInfo::get_supportsComputeShaders"),
    InternalCall<&SystemInfo_Capability<&GfxDeviceCaps::hasInstancing>>(
        "KavraEngine.SystemInfo::get_supportsInstancing"),
    InternalCall<&SystemInfo_Capability<&GfxDeviceCaps::hasSparseTextures>>(
        "KavraEngine.SystemInfo::get_supportsSparseTextures"),
    InternalCall<&SystemInfo_get_supportedRenderTargetCount>("KavraEngine.SystemInfo::get_supportedRenderTargetCount"),
    InternalCall<&SystemInfo_Capability<&GfxDeviceCaps::hasStencil>>("KavraEngine.SystemInfo::get_supportsStencil"),
    InternalCall<&SystemInfo_get_supportsVertexPrograms>("KavraEngine.SystemInfo::get_supportsVertexPrograms"),
    InternalCall<&SystemInfo_SupportsRenderTextureFormat>("KavraEngine.SystemInfo::SupportsRenderTextureFormat"),
    InternalCall<&SystemInfo_get_npotSupport>("KavraEngine.SystemInfo::get_npotSupport"),
    InternalCall<&SystemInfo_get_deviceUniqueIdentifier>("KavraEngine.SystemInfo::get_deviceUniqueIdentifier"),
    InternalCall<&SystemInfo_get_deviceName>("KavraEngine.SystemInfo::get_deviceName"),
    InternalCall<&SystemInfo_get_deviceModel>("KavraEngine.SystemInfo::get_deviceModel"),
    InternalCall<&SystemInfo_Always>("KavraEngine.SystemInfo::get_supportsAccelerometer"),
    InternalCall<&SystemInfo_get_supportsGyroscope>("KavraEngine.SystemInfo::get_supportsGyroscope"),
    InternalCall<&SystemInfo_Always>("KavraEngine.SystemInfo::get_supportsLocationService"),
    InternalCall<&SystemInfo_get_supportsVibration>("KavraEngine.SystemInfo::get_supportsVibration"),
    InternalCall<&SystemInfo_get_deviceType>("KavraEngine.SystemInfo::get_deviceType"),
    InternalCall<&SystemInfo_get_maxTextureSize>("KavraEngine.SystemInfo::get_maxTextureSize"),

    InternalCall<&Profiler_False>("KavraEngine.Profiler::get_supported"),
    InternalCall<&Profiler_get_logFile>("KavraEngine.Profiler::get_logFile"),
    InternalCall<&Profiler_set_logFile>("KavraEngine.Profiler::set_logFile"),
    InternalCall<&Profiler_False>("KavraEngine.Profiler::get_enableBinaryLog"),
    InternalCall<&Profiler_SetFlag>("KavraEngine.Profiler::set_enableBinaryLog"),
    InternalCall<&Profiler_False>("KavraEngine.Profiler::get_enabled"),
    InternalCall<&Profiler_SetFlag>("KavraEngine.Profiler::set_enabled"),
    InternalCall<&Profiler_AddFramesFromFile>("KavraEngine.Profiler::AddFramesFromFile"),
    InternalCall<&Profiler_BeginSample>("KavraEngine.Profiler::BeginSample"),
    InternalCall<&Profiler_BeginSample>("KavraEngine.Profiler::BeginSampleOnly"),
    InternalCall<&Profiler_EndSample>("KavraEngine.Profiler::EndSample"),
    InternalCall<&Profiler_Zero>("KavraEngine.Profiler::get_usedHeapSize"),
    InternalCall<&Profiler_GetRuntimeMemorySize>("KavraEngine.Profiler::GetRuntimeMemorySize"),
    InternalCall<&Profiler_Zero>("KavraEngine.Profiler::GetMonoHeapSize"),
    InternalCall<&Profiler_Zero>("KavraEngine.Profiler::GetMonoUsedSize"),
    InternalCall<&Profiler_GetTotalAllocatedMemory>("KavraEngine.Profiler::GetTotalAllocatedMemory"),
    InternalCall<&Profiler_GetTotalUnusedReservedMemory>("KavraEngine.Profiler::GetTotalUnusedReservedMemory"),
    InternalCall<&Profiler_GetTotalReservedMemory>("KavraEngine.Profiler::GetTotalReservedMemory"),

    InternalCall<&CrashReport_GetReports>("KavraEngine.CrashReport::GetReports"),
    InternalCall<&CrashReport_GetReportData>("KavraEngine.CrashReport::GetReportData"),
    InternalCall<&CrashReport_RemoveReport>("KavraEngine.CrashReport::RemoveReport"),

    InternalCall<&Cursor_INTERNAL_CALL_SetCursor>("KavraEngine.Cursor::INTERNAL_CALL_SetCursor"),
    InternalCall<&Reproduction_CaptureScreenshot>("KavraEngineInternal.Reproduction::CaptureScreenshot"),
    InternalCall<&RuntimeUndo_SetTransformParent>("KavraEngine.RuntimeUndo::SetTransformParent"),
    InternalCall<&RuntimeUndo_RecordObject>("KavraEngine.RuntimeUndo::RecordObject"),
    InternalCall<&RuntimeUndo_RecordObjects>("KavraEngine.RuntimeUndo::RecordObjects"),
};
} // namespace

// Stands outside the unnamed namespace, whose internal linkage lets the other binding files use
// the name kCalls for their own tables as well.
KAVRA_INTERNAL_CALL_TABLE(SystemInfo, kCalls);

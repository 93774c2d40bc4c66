#pragma once
// Start-up and clean-up of the shader runtime's process-wide objects: the
// global property sheet, the per-dimension default texture environments,
// the global maximum shader LOD and the name tables.

// Once per process; later calls do nothing until CleanupLumaform.
void InitializeLumaform();
bool IsLumaformInitialized();
void CleanupLumaform();
// Frees the property-name, tag and keyword tables.
void CleanupLumaformNames();

int GetGlobalMaximumShaderLOD();
void SetGlobalMaximumShaderLOD(int lod);

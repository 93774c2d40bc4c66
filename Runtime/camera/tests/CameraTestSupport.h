#pragma once
// Class registration shared by the camera test programs: engine classes,
// the camera class, the message table and the registry's initialise step.
#include "Runtime/camera/CameraClasses.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Object.h"

inline void EnsureCameraTestClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterCameraClasses();
    RegisterMeshClasses();
    RegisterEngineClasses();
    InitAllClassRecords();
    BuildMessageTable();
    RunClassInitializeCallbacks();
}

#pragma once
// Class registration shared by the camera test programs: engine classes,
// the camera class, the message table and the registry's initialise step.
#include "Runtime/camera/CameraClasses.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Object.h"

#include <vector>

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

// Destroys the objects a test made, newest first, and forgets them.
inline void DestroyTestObjects(std::vector<int>& instanceIDs)
{
    for (auto it = instanceIDs.rbegin(); it != instanceIDs.rend(); ++it)
        if (Object* o = FindObjectByInstanceID(*it))
            DestroyObjectImmediate(o, true);
    instanceIDs.clear();
}

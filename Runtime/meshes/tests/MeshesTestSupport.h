#pragma once
// Shared set-up of the mesh test programs: class registration once and a
// set of test objects destroyed after each test.
#include <string>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/fuzz/MeshFuzzEntry.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Object.h"

inline void EnsureMeshTestClasses()
{
    EnsureMeshClassesRegistered();
}

// Objects made by a test and destroyed, last first, when it ends.
class TestObjects
{
public:
    ~TestObjects()
    {
        for (auto it = m_IDs.rbegin(); it != m_IDs.rend(); ++it)
            if (Object* o = FindObjectByInstanceID(*it))
                DestroyObjectImmediate(o, true);
    }
    template<class T>
    T* Keep(T* object)
    {
        m_IDs.push_back(object->GetInstanceID());
        return object;
    }
    Mesh* NewMesh()
    {
        Mesh* mesh = Keep(NewObjectFromCode<Mesh>());
        mesh->FinishLoad(kFinishLoadCreated);
        return mesh;
    }

private:
    std::vector<int> m_IDs;
};

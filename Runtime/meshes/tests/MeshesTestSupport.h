#pragma once
// Shared set-up of the mesh test programs: class registration once and a
// set of test objects destroyed after each test.
#include <string>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/graphics/Sprite.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/fuzz/MeshFuzzEntry.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Object.h"

inline void EnsureMeshTestClasses()
{
    EnsureMeshClassesRegistered();
}

// Texture and sprite classes join the mesh classes only in the tests that
// make sprites.
inline void EnsureSpriteTestClasses()
{
    RegisterTextureClasses();
    RegisterSpriteClasses();
    if (FindClassRecord(kClassSprite) == nullptr)
    {
        RegisterObjectClass<Texture2D>();
        RegisterObjectClass<Sprite>();
        InitAllClassRecords();
    }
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

#pragma once
// Shared set-up of the canvas tests: the classes registered once, a
// recorder of "OnRectTransformDimensionsChange" and objects destroyed after
// each test.
#include <string>
#include <vector>

#include "Runtime/canvas/RectTransform.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"

void EnsureCanvasTestClasses();
// Names of the game objects that received "OnRectTransformDimensionsChange",
// in order, since the last Clear.
std::vector<std::string>& DimensionChangeLog();

// Objects made by a test and destroyed, last first, when it ends.
class CanvasTestObjects
{
public:
    ~CanvasTestObjects();
    template<class T>
    T* Keep(T* object)
    {
        m_IDs.push_back(object->GetInstanceID());
        return object;
    }
    // A game object with a rect transform (and the named components),
    // optionally under a parent.
    Kavra::GameObject* Make(const char* name, Transform* parent = nullptr, const char* component = nullptr,
                            const char* component2 = nullptr);
    static UI::RectTransform& Rect(Kavra::GameObject* go)
    {
        return *static_cast<UI::RectTransform*>(go->GetTransformPtr());
    }

private:
    std::vector<int> m_IDs;
};

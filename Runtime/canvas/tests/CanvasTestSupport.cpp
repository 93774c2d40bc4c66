/*
 * Registers the classes that canvas tests need, logs the names of objects told of a dimension
 * change, and creates and destroys test objects.
 */
#include "Runtime/canvas/tests/CanvasTestSupport.h"

#include "Runtime/canvas/CanvasClasses.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"

namespace
{
void RecordDimensionChange(Object* receiver, const MessageIdentifier&, MessageData&)
{
    DimensionChangeLog().push_back(static_cast<Kavra::Component*>(receiver)->GetName());
}
} // namespace

std::vector<std::string>& DimensionChangeLog()
{
    // One log serves the whole process, so entries stay until a test clears them.
    static std::vector<std::string> log;
    return log;
}

void EnsureCanvasTestClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterTextureClasses();
    RegisterMeshClasses();
    RegisterCanvasClasses();
    RegisterEngineClasses();
    InitAllClassRecords();
    // Added before BuildMessageTable, so that the handler is registered when the table is built.
    RegisterMessageHandler(kClassRectTransform, kRectTransformDimensionsChange, &RecordDimensionChange);
    BuildMessageTable();
    RunClassInitializeCallbacks();
}

CanvasTestObjects::~CanvasTestObjects()
{
    // Goes backwards, so objects made later, such as children, are destroyed first. Looking each
    // one up by ID skips those already gone.
    for (auto it = m_IDs.rbegin(); it != m_IDs.rend(); ++it)
        if (Object* o = FindObjectByInstanceID(*it))
            DestroyObjectImmediate(o, true);
}

Kavra::GameObject* CanvasTestObjects::Make(const char* name, Transform* parent, const char* component,
                                           const char* component2)
{
    Kavra::GameObject* go =
        Keep(CreateGameObjectWithHideFlags(name, true, 0, "RectTransform", component, component2, nullptr));
    if (parent != nullptr)
        go->GetTransformPtr()->SetParent(parent, false);
    return go;
}

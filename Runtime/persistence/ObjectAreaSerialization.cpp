// The transfer entry points of the object model's own classes. They are
// expanded here, where the four back ends are known.
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/TextAsset.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/persistence/ObjectAreaSerialization.h"

using Kavra::GameObject;

IMPLEMENT_OBJECT_SERIALIZE(GameObject)
IMPLEMENT_OBJECT_SERIALIZE(Component)
IMPLEMENT_OBJECT_SERIALIZE(Behaviour)
IMPLEMENT_OBJECT_SERIALIZE(Transform)
IMPLEMENT_OBJECT_SERIALIZE(NamedObject)
IMPLEMENT_OBJECT_SERIALIZE(GameManager)
IMPLEMENT_OBJECT_SERIALIZE(GlobalGameManager)
IMPLEMENT_OBJECT_SERIALIZE(LevelGameManager)
IMPLEMENT_OBJECT_SERIALIZE(TagManager)
IMPLEMENT_OBJECT_SERIALIZE(TextAsset)

void LinkObjectAreaSerialization()
{
}

// Instantiates the transfer functions of this area's classes for the four
// back ends.
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"

IMPLEMENT_OBJECT_SERIALIZE(MonoScript)
IMPLEMENT_OBJECT_SERIALIZE(MonoManager)
IMPLEMENT_OBJECT_SERIALIZE(MonoBehaviour)

// Referenced from the class registration so the linker keeps this file.
void LinkScriptingTransferFunctions()
{
}

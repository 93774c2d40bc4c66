#include "Runtime/text/Font.h"

// Nothing caches layouts or builds text meshes yet.
void ClearTextMeshGenerators()
{
}

void RebuildAllTextMeshes()
{
}

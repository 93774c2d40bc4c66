/*
 * Passes the open state of portals on to the scene node registry and sets up the stored values of
 * areas. A portal does so when its state is set, when it finishes loading and when it is
 * deactivated, provided the registry's Rebuild has given it a gate index.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/meshes/culling/OcclusionPortal.h"

#include "Runtime/meshes/culling/SceneNodeRegistry.h"

IMPLEMENT_OBJECT_SERIALIZE(OcclusionArea)
IMPLEMENT_OBJECT_SERIALIZE(OcclusionPortal)

OcclusionArea::OcclusionArea(MemoryLabel label, ObjectCreationMode mode) : Kavra::Component(label, mode)
{
}

OcclusionArea::~OcclusionArea() = default;

void OcclusionArea::RegisterClass()
{
    RegisterObjectClass<OcclusionArea>();
}

void OcclusionArea::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Size = Vector3f::one;
    m_Center = Vector3f::zero;
    m_IsViewVolume = true;
}

OcclusionPortal::OcclusionPortal(MemoryLabel label, ObjectCreationMode mode) : Kavra::Component(label, mode)
{
}

OcclusionPortal::~OcclusionPortal() = default;

void OcclusionPortal::RegisterClass()
{
    RegisterObjectClass<OcclusionPortal>();
}

bool OcclusionPortal::IsGateOpen() const
{
    const Kavra::GameObject* go = GetGameObjectPtr();
    return go == nullptr || !go->IsActiveInHierarchy() || m_Open;
}

void OcclusionPortal::SetOpen(bool open)
{
    // Kept even while the portal is unbound: Rebuild reads it through IsGateOpen when it binds the
    // gate.
    m_Open = open;
    if (m_PortalIndex != -1)
        if (SceneNodeRegistry* registry = GetSceneNodeRegistryPtr())
            registry->SetPortalOpen(m_PortalIndex, IsGateOpen());
}

void OcclusionPortal::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    if (m_PortalIndex != -1)
        if (SceneNodeRegistry* registry = GetSceneNodeRegistryPtr())
            registry->SetPortalOpen(m_PortalIndex, IsGateOpen());
}

void OcclusionPortal::Deactivate(int operation)
{
    Super::Deactivate(operation);
    // Passes true rather than IsGateOpen(), so the gate opens whatever m_Open says; m_Open itself
    // keeps its value.
    if (m_PortalIndex != -1)
        if (SceneNodeRegistry* registry = GetSceneNodeRegistryPtr())
            registry->SetPortalOpen(m_PortalIndex, true);
}

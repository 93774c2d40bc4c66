#pragma once
// Optional engine modules are reached through abstract interfaces, one
// process-wide slot each. A module fills its slot at initialisation; callers
// skip their work while it is empty. The registry never frees what it holds.
#include <vector>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/math/Vector3.h"

class Object;
class Mesh;
class Matrix4x4f;

class IAudio
{
public:
    virtual void SetPause(bool pause) = 0;
    virtual void FixedUpdate() = 0;
    virtual void Update() = 0;
    virtual void StopVideoTextures() = 0;
    virtual void UpdateVideoTextures() = 0;
    virtual void PauseVideoTextures() = 0;

protected:
    ~IAudio() = default;
};

struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    float distance = 0;
    int colliderInstanceID = 0;
    // The rigid body the collider is attached to, else the collider itself.
    int rigidbodyInstanceID = 0;
};

// One segment of a batched intersection query, in world space.
struct RaycastQuery
{
    int particleIndex = 0;
    Vector3f from;
    Vector3f to;
};

// The nearest hit of one query: its position in the query array, the hit
// point and unit normal, the collider and its rigid body (else the collider).
struct RaycastQueryHit
{
    int queryIndex = 0;
    Vector3f point;
    Vector3f normal;
    int colliderInstanceID = 0;
    int rigidbodyInstanceID = 0;
};

// A segment of the batch query: a caller's identifier, start and end.
struct RaycastSegment
{
    float identifier = 0;
    Vector3f start;
    Vector3f end;
};

struct SegmentBounds
{
    Vector3f minimum;
    Vector3f maximum;
};

class IRaycast
{
public:
    virtual ~IRaycast() = default;
    // For each segment, the instance IDs of the colliders it hits.
    virtual void BatchIntersect(const std::vector<RaycastSegment>& segments, std::vector<std::vector<int>>& hits,
                                int layerMask) const = 0;
    // False when nothing is hit.
    virtual bool Raycast(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask,
                         RaycastHit& hit) const = 0;
    // Every query segment cast against the colliders around all of them
    // (static ones only when asked; triggers never); the nearest hit of each
    // segment that hits is appended to hits. Returns the number of hits.
    // May be called from worker threads.
    virtual int Intersect(const DynamicArray<RaycastQuery>& queries, DynamicArray<RaycastQueryHit>& hits, int layerMask,
                          bool staticOnly) const
    {
        (void)queries, (void)hits, (void)layerMask, (void)staticOnly;
        return 0;
    }
};

class IAnimationStateNetworkProvider
{
public:
    // Per state: enabled flag, then two floats.
    struct NetworkState
    {
        bool enabled = false;
        float first = 0;
        float second = 0;
    };
    virtual int GetNetworkAnimationStateCount(Object* animation) = 0;
    virtual void GetNetworkAnimationState(Object* animation, NetworkState* states, int count) = 0;
    virtual void SetNetworkAnimationState(Object* animation, const NetworkState* states, int count) = 0;

protected:
    ~IAnimationStateNetworkProvider() = default;
};

// Cooked physics-mesh data made on the loading thread, turned into a
// physics mesh on the main thread; deleted by its owner.
class CookedMeshStream
{
public:
    virtual ~CookedMeshStream() = default;
};

// Defined by their modules; the registry only stores them. The mesh
// operations cook a mesh's triangles into the module's own mesh objects
// (kind 0 triangle mesh, 1 convex); handles are opaque, null for none.
class IPhysics
{
public:
    virtual ~IPhysics() = default;
    virtual void* CookMesh(Mesh& mesh, bool convex, const Matrix4x4f& matrix, int flags)
    {
        (void)mesh, (void)convex, (void)matrix, (void)flags;
        return nullptr;
    }
    // Called on the loading thread.
    virtual LabelledPtr<CookedMeshStream, kMemPhysics> CookMeshToStream(Mesh& mesh, bool convex)
    {
        (void)mesh, (void)convex;
        return nullptr;
    }
    virtual void* CreateMeshFromStream(int kind, CookedMeshStream& stream)
    {
        (void)kind, (void)stream;
        return nullptr;
    }
    // The world's gravity acceleration (particles take a share of it).
    virtual Vector3f GetGravity() const { return Vector3f(0.0f, 0.0f, 0.0f); }
    virtual void ReleaseTriangleMesh(void* mesh) { (void)mesh; }
    virtual void ReleaseConvexMesh(void* mesh) { (void)mesh; }
};
class ITerrainManager
{
public:
    virtual ~ITerrainManager() = default;
};
// What skinned renderers ask of the animator module: the skeleton nodes of
// an Animator, found by bone-name hashes, and their world matrices.
class IAnimation
{
public:
    virtual ~IAnimation() = default;
    // Maps each hash to the index of the skeleton node with that path hash;
    // false (reported by the module) when one is missing.
    virtual bool BindSkeletonIndices(Object& animator, const UInt32* hashes, int count, SInt16* out)
    {
        (void)animator, (void)hashes, (void)count, (void)out;
        return false;
    }
    // World matrices of the chosen skeleton nodes.
    virtual bool GetBoneMatrices(Object& animator, const SInt16* indices, int count, Matrix4x4f* out)
    {
        (void)animator, (void)indices, (void)count, (void)out;
        return false;
    }
};
class IPhysics2D
{
public:
    virtual ~IPhysics2D() = default;
    virtual void FixedUpdate() = 0;
    virtual void Interpolate() = 0;
};

IAudio* GetIAudio();
void SetIAudio(IAudio* audio);
IPhysics* GetIPhysics();
void SetIPhysics(IPhysics* physics);
IRaycast* GetIRaycast();
void SetIRaycast(IRaycast* raycast);
ITerrainManager* GetITerrainManager();
void SetITerrainManager(ITerrainManager* terrain);
IAnimation* GetIAnimation();
void SetIAnimation(IAnimation* animation);
IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider();
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider);
IPhysics2D* GetIPhysics2D();
void SetIPhysics2D(IPhysics2D* physics2D);

// Ray-cast geometry for IRaycast implementations. An empty list gives the
// inverted infinite box.
SegmentBounds ComputeSegmentListBounds(const std::vector<RaycastSegment>& segments);
// Boxes as minimum/maximum pairs; true at the first box the segment's own
// box overlaps, false when none does (also for count 0).
bool SegmentBoxOverlapsAny(const RaycastSegment& segment, const SegmentBounds* boxes, int count);

// Optional modules (animation, physics, 2D physics, navigation) take part in
// the frame through these entries: a module's initialiser fills its entries,
// and the player loop calls an entry only when it is filled.
enum PlayerLoopHookIndex
{
    kHookAnimatorFixedSecondPass = 0,
    kHookAnimatorFrameSecondPass = 1,
    kHookAnimatorFrameFirstPass = 2,
    kHookAnimatorFixedFirstPass = 3,
    kHookPhysicsSimulate = 4,
    kHookPhysicsInterpolate = 5,
    kHookPhysicsSkipped = 6,
    kHookCloth = 7,
    kHookPhysicsResetInterpolation = 8,
    kHookPhysics2DInterpolate = 9,
    kHookPhysics2DFixedStep = 10,
    kHookNavigation = 11,
    kHookLegacyAnimationDuplicate = 12, // never called
    kHookLegacyAnimation = 13,
    kPlayerLoopHookCount = 21,
};

struct PlayerLoopHooks
{
    void (*entries[kPlayerLoopHookCount])() = {};
};
PlayerLoopHooks& GetPlayerLoopHooks();

// Native plugins with a render-event callback get the scripting API's plugin
// events, wrapped in the device's preparation and completion.
typedef void (*PluginRenderEventFn)(int eventID);
struct NativePluginEntry
{
    void* handle = nullptr;
    void* setGraphicsDevice = nullptr;
    PluginRenderEventFn renderEvent = nullptr;
};
void RegisterNativePlugin(const NativePluginEntry& plugin);
void ClearNativePlugins();
void InvokePluginRenderEvents(int eventID);

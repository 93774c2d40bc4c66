/*
 * Gathers the managed class and method handles that native code uses to recognise script objects
 * and to call into scripts. Readers get the table as a const pointer from
 * GetCommonScriptingClassesOrNull and must allow for a null table. The coroutine code shows the
 * usual pattern: it compares the class of a yielded value with entries here, and resolves the
 * enumerator's methods from the interface methods stored here.
 */
#pragma once
// The managed classes and methods the engine itself needs, looked up once
// after the assemblies load. Every entry is null until then.
#include <unordered_map>

#include "Runtime/Mono/ScriptingUtility.h"

// The struct has no destructor and frees nothing it points at. A reader should test an entry
// before using it, as a class or method may be absent from the loaded assemblies.
struct CommonScriptingClasses
{
    // Engine classes
    MonoClass* monoBehaviour;
    MonoClass* component;
    MonoClass* scriptableObject;
    MonoClass* vector2;
    MonoClass* vector3;
    MonoClass* vector4;
    MonoClass* rect;
    MonoClass* rectOffset;
    MonoClass* quaternion;
    MonoClass* matrix4x4;
    MonoClass* bounds;
    MonoClass* resolution;
    MonoClass* particle;
    MonoClass* color;
    MonoClass* color32;
    MonoClass* raycastHit;
    MonoClass* raycastHit2D;
    MonoClass* animationState;
    MonoClass* collider;
    MonoClass* camera;
    MonoClass* renderTexture;
    MonoClass* layerMask;
    // A yielded object of this class or a subclass delays its coroutine. The delay is read from
    // the first instance field, which must be a float; with any other type in first place the
    // delay is 0.
    MonoClass* waitForSeconds;
    // Resumes the coroutine through the fixed frame rate mode of the delayed calls, not the
    // per-frame one.
    MonoClass* waitForFixedUpdate;
    MonoClass* waitForEndOfFrame;
    MonoClass* characterInfo;
    ScriptingMethod fontInvokeTextureRebuilt;
    // Tested for null before the wait hooks are asked for a download.
    MonoClass* www;
    MonoClass* mesh;
    // WrapCoroutine creates objects of this class and stores the native record in the field m_Ptr.
    // Without this class StartCoroutine hands null to the script, although the coroutine itself
    // may be running.
    MonoClass* coroutine;
    MonoClass* collision;
    MonoClass* contactPoint;
    MonoClass* controllerColliderHit;
    MonoClass* collision2D;
    MonoClass* contactPoint2D;
    MonoClass* engineObject;
    MonoClass* event;
    MonoClass* serializeField;
    MonoClass* serializePrivateVariables;
    MonoClass* hideInInspector;
    MonoClass* formerlySerializedAs;
    MonoClass* iSerializationCallbackReceiver;
    ScriptingMethod onBeforeSerialize;
    ScriptingMethod onAfterDeserialize;
    MonoClass* rpc;
    MonoClass* hostData;
    MonoClass* bitStream;
    MonoClass* networkPlayer;
    MonoClass* networkViewID;
    MonoClass* networkMessageInfo;
    MonoClass* guiStyle;
    MonoClass* textGenerator;
    MonoClass* animationCurve;
    MonoClass* boneWeight;
    MonoClass* terrain;
    MonoClass* detailPrototype;
    MonoClass* treePrototype;
    MonoClass* treeInstance;
    MonoClass* splatPrototype;
    MonoClass* animationEvent;
    MonoClass* assetBundleRequest;
    MonoClass* resourceRequest;
    // Matched through IsSubclassOf, so classes derived from it can be yielded in the same way. The
    // native operation is found through the wait hooks.
    MonoClass* asyncOperation;
    MonoClass* assetBundleCreateRequest;
    MonoClass* cacheIndex;
    MonoClass* cachedFile;
    MonoClass* keyframe;
    MonoClass* event2;
    MonoClass* imageEffectOpaque;
    MonoClass* imageEffectTransformsToLDR;
    // Class library classes
    MonoClass* iEnumerator;
    MonoClass* systemObject;
    MonoClass* systemString;
    MonoClass* int32;
    MonoClass* int64;
    MonoClass* floatSingle;
    MonoClass* floatDouble;
    MonoClass* byteClass;
    MonoClass* intPtr;
    MonoClass* uInt16;
    MonoClass* uInt32;
    MonoClass* int16;
    MonoClass* boolean;
    MonoClass* multicastDelegate;
    // Engine methods
    ScriptingMethod getRequiredComponents;
    ScriptingMethod getParentTypeDisallowingMultipleInclusion;
    ScriptingMethod setupCoroutineInvokeMember;
    ScriptingMethod setupCoroutineInvokeStatic;
    ScriptingMethod checkIsEditorScript;
    ScriptingMethod extractStackTrace;
    ScriptingMethod extractStringFromExceptionInternal;
    ScriptingMethod postprocessStacktrace;
    // The interface's method, not one to invoke as it stands: CreateCoroutine looks up the
    // enumerator's own implementation from it. If this or iEnumeratorGetCurrent is null, no
    // coroutine can start.
    ScriptingMethod iEnumeratorMoveNext;
    ScriptingMethod callLogCallback;
    // Resolved together with iEnumeratorMoveNext; its implementation is invoked after a step that
    // reports more to come, to fetch the yielded value.
    ScriptingMethod iEnumeratorGetCurrent;
    ScriptingMethod iDisposableDispose;
    ScriptingMethod beginGUI;
    ScriptingMethod endGUI;
    ScriptingMethod callWindowDelegate;
    ScriptingMethod makeMasterEventCurrent;
    ScriptingMethod doSendMouseEvents;
    ScriptingMethod setProjectFolder;
    // Direct calls of per-frame messages (null when the engine assembly has
    // none): the preparation, the call and the call's native entry.
    ScriptingMethod directCallPrepare;
    ScriptingMethod directCallInvoke;
    void* directCallEntry = nullptr;
    // The same for methods answering a bool (coroutine steps), with the code
    // addresses found so far by method (null: not callable directly).
    ScriptingMethod directCallBoolPrepare;
    void* directCallBoolEntry = nullptr;
    // Mutable because the table is handed out as const while this cache still grows. A key stored
    // with null records a method already examined, which differs from a key that is absent and has
    // yet to be looked up.
    mutable std::unordered_map<MonoMethod*, void*> directBoolCalls;
    MonoClass* enumClass;
    MonoClass* floatSingleArray;
    MonoClass* gradient;
    MonoClass* gradientColorKey;
    MonoClass* gradientAlphaKey;
    MonoClass* proceduralPropertyDescription;
    MonoClass* animatorStateInfo;
    MonoClass* animatorTransitionInfo;
    MonoClass* animationInfo;
    MonoClass* skeletonBone;
    MonoClass* humanBone;
    MonoClass* uiVertex;
    MonoClass* uiCharInfo;
    MonoClass* uiLineInfo;
    MonoClass* gameCenterPlatform;
    MonoClass* gcAchievementData;
    MonoClass* gcAchievementDescriptionData;
    MonoClass* gcScoreData;
    MonoClass* gcUserProfileData;
    MonoClass* webCamDevice;
    MonoClass* display;
    ScriptingMethod recreateDisplayList;
    ScriptingMethod fireDisplaysUpdated;
    MonoClass* adBannerView;
    MonoClass* adInterstitialAd;
    ScriptingMethod fireBannerWasClicked;
    ScriptingMethod fireBannerWasLoaded;
    ScriptingMethod fireInterstitialWasLoaded;
    MonoClass* localNotification;
    MonoClass* remoteNotification;
};

// The table of the scripting manager, or null when none exists.
const CommonScriptingClasses* GetCommonScriptingClassesOrNull();

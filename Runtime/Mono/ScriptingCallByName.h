#pragma once
// Calls of script methods by name: delayed and repeating invocations through
// the delayed-call manager, and immediate messages to a game object, its
// parents or its subtree.
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/objects/GameObject.h"

class MonoBehaviour;

// Raises the engine's exception for a repeat rate that is neither 0 nor
// above 0.00001.
void InvokeDelayed(MonoBehaviour& behaviour, const char* methodName, float time, float repeatRate);
void ForwardInvokeToScript(Object* behaviour, void* methodName);
void CancelInvoke(MonoBehaviour& behaviour, const char* methodName);
void CancelAllInvokes(MonoBehaviour& behaviour);
bool IsInvoking(MonoBehaviour& behaviour, const char* methodName);
bool IsInvokingAny(MonoBehaviour& behaviour);

// Whether at least one script component received the message.
bool SendMessageToGameObject(Kavra::GameObject& go, const char* methodName, MonoObject* value);
bool SendMessageUpwardsFromGameObject(Kavra::GameObject& go, const char* methodName, MonoObject* value);
bool BroadcastMessageToGameObject(Kavra::GameObject& go, const char* methodName, MonoObject* value);

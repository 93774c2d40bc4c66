#pragma once
// Classes and set-up shared by the asset life-cycle tests: a texture-like
// asset, a component holding one reference, a renderer with a lightmap index,
// and the process set-up (engine, player managers, persistent manager).
#include <string>

#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/ObjectRef.h"

class FakeTexture : public NamedObject
{
    DECLARE_OBJECT_CLASS_NAMED(FakeTexture, NamedObject, 28, "Texture2D")
    DECLARE_OBJECT_SERIALIZE(FakeTexture)
public:
    FakeTexture(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};

// Holds one asset reference and one reference to another holder.
class AssetHolder : public Kavra::Component
{
    DECLARE_OBJECT_CLASS(AssetHolder, Kavra::Component, 4030)
    DECLARE_OBJECT_SERIALIZE(AssetHolder)
public:
    AssetHolder(MemoryLabel label, ObjectCreationMode mode) : Kavra::Component(label, mode) {}
    PPtr<Object> m_Asset;
};

// A plain asset that references another (a material-like object).
class AssetLink : public NamedObject
{
    DECLARE_OBJECT_CLASS(AssetLink, NamedObject, 4031)
    DECLARE_OBJECT_SERIALIZE(AssetLink)
public:
    AssetLink(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    PPtr<Object> m_Next;
};

class FakeRenderer : public Kavra::Component
{
    DECLARE_OBJECT_CLASS_NAMED(FakeRenderer, Kavra::Component, 25, "Renderer")
    DECLARE_OBJECT_SERIALIZE(FakeRenderer)
public:
    FakeRenderer(MemoryLabel label, ObjectCreationMode mode) : Kavra::Component(label, mode) {}
    int m_LightmapIndex = 255;
};

// Registers everything once and creates the persistent manager.
void SetUpLifecycleProcess();
// The three-level folder built by kavra-build-data.
std::string LevelsFolder();

// Console lines printed while the capture lives.
struct ConsoleCapture
{
    ConsoleCapture();
    ~ConsoleCapture();
    std::string text;
};

template<class T>
T* NewRuntimeObject()
{
    T* object = static_cast<T*>(CreateObjectByClassID(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    return object;
}

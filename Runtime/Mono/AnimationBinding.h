#pragma once
// Custom animation bindings: objects that read and write animated
// properties of a class which are not plain fields. The animation system
// asks the registry for the binding of a class and binding type.
#include <string>

class Object;

// A property bound for one target object.
struct BoundCurve
{
    Object* targetObject = nullptr;
};

class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() = default;
    virtual float GetFloatValue(const BoundCurve& bind) const = 0;
    virtual void SetFloatValue(const BoundCurve& bind, float value) const = 0;
    virtual void SetPPtrValue(const BoundCurve& bind, int instanceID) const = 0;
    virtual int GetPPtrValue(const BoundCurve& bind) const = 0;
    // True when the attribute is animatable by this binding.
    virtual bool GenerateBinding(const std::string& attribute, bool pptrCurve, void* binding) const = 0;
    virtual int GetValueKind(const BoundCurve& bind) const = 0;
    virtual void GetAllAnimatableProperties(std::string& name) const { name.clear(); }
    virtual void GetDefaultName(std::string& name) const { name.clear(); }
};

class AnimationBindingRegistry
{
public:
    // A null binding removes the registration.
    void Register(int classID, int bindingType, IAnimationBinding* binding);
    IAnimationBinding* Find(int classID, int bindingType) const;
};
AnimationBindingRegistry& GetAnimationBindingRegistry();

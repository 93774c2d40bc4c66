#pragma once
// Custom animation bindings: objects that read and write animated
// properties of a class which are not plain fields. The animation system
// asks the registry for the binding of a class and binding type.
#include <string>

#include "Runtime/foundation/Types.h"

class Object;

class IAnimationBinding;

// What GenerateBinding records of an attribute (its "binding" argument): a
// word the binding decodes itself.
struct GenericBinding
{
    UInt32 attribute = 0;
};

// A property bound for one target object: the binding's word, its type in
// the registry and the binding itself.
struct BoundCurve
{
    Object* targetObject = nullptr;
    UInt32 customBinding = 0;
    int bindingType = 0;
    const IAnimationBinding* binding = nullptr;
};

class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() = default;
    virtual float GetFloatValue(const BoundCurve& bind) const = 0;
    virtual void SetFloatValue(const BoundCurve& bind, float value) const = 0;
    virtual void SetPPtrValue(const BoundCurve& bind, int instanceID) const = 0;
    virtual int GetPPtrValue(const BoundCurve& bind) const = 0;
    // True when the attribute is animatable by this binding; binding, when
    // given, is a GenericBinding that receives the attribute's word.
    virtual bool GenerateBinding(const std::string& attribute, bool pptrCurve, void* binding) const = 0;
    virtual int GetValueKind(const BoundCurve& bind) const = 0;
    // Binds the target: the bound curve takes the target and the word; the
    // result is the bound value's type (a class ID, 100001 bool, 100002
    // float) or -1 when the binding refuses.
    virtual int BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const
    {
        bound.targetObject = &target;
        bound.customBinding = binding.attribute;
        bound.binding = this;
        return GetValueKind(bound);
    }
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

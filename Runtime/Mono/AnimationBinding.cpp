/*
 * Finds animation bindings by the exact pair of class ID and binding type, in one static map that
 * all registry objects share.
 */
#include "Runtime/Mono/AnimationBinding.h"

#include <map>
#include <utility>

namespace
{
std::map<std::pair<int, int>, IAnimationBinding*>& Bindings()
{
    static std::map<std::pair<int, int>, IAnimationBinding*> bindings;
    return bindings;
}
} // namespace

void AnimationBindingRegistry::Register(int classID, int bindingType, IAnimationBinding* binding)
{
    // The map stores bare pointers and never deletes them, so a binding must outlive its
    // registration. Registering a pair again replaces its binding.
    if (binding)
        Bindings()[{classID, bindingType}] = binding;
    else
        Bindings().erase({classID, bindingType});
}

IAnimationBinding* AnimationBindingRegistry::Find(int classID, int bindingType) const
{
    auto it = Bindings().find({classID, bindingType});
    return it == Bindings().end() ? nullptr : it->second;
}

AnimationBindingRegistry& GetAnimationBindingRegistry()
{
    static AnimationBindingRegistry registry;
    return registry;
}

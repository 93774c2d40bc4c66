#pragma once
// What the GUI binding groups share.
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/bindings/BindingHelpers.h"

// The style behind the native pointer a static call receives. A disposed
// style has none: NullReferenceException "GetRef" instead of a crash.
inline GUIStyle& StyleFromPointerOrRaise(void* style)
{
    if (style == nullptr)
        RaiseNullReferenceFormatted("%s", "GetRef");
    return *GUIStyle::From(style);
}

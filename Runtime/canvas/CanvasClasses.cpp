#include "Runtime/canvas/CanvasClasses.h"

#include "Runtime/canvas/CanvasGroup.h"
#include "Runtime/canvas/RectTransform.h"

void RegisterCanvasClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterClassCallbacks(UI::CanvasGroup::kClassID, &UI::CanvasGroup::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(UI::RectTransform::kClassID, &UI::RectTransform::RegisterClass, nullptr, nullptr, nullptr);
}

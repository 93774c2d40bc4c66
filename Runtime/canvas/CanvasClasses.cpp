/*
 * Gives the engine a registration callback for the four canvas component classes, plus start-up
 * and clean-up callbacks for the canvas itself.
 */
#include "Runtime/canvas/CanvasClasses.h"

#include "Runtime/canvas/Canvas.h"
#include "Runtime/canvas/CanvasGroup.h"
#include "Runtime/canvas/CanvasRenderer.h"
#include "Runtime/canvas/RectTransform.h"

void RegisterCanvasClasses()
{
    static bool registered = false;
    // The flag turns repeat calls into no-ops, so no class ID is handed over twice.
    if (registered)
        return;
    registered = true;
    RegisterClassCallbacks(UI::CanvasRenderer::kClassID, &UI::CanvasRenderer::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(UI::CanvasGroup::kClassID, &UI::CanvasGroup::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(UI::RectTransform::kClassID, &UI::RectTransform::RegisterClass, nullptr, nullptr, nullptr);
    // The canvas manager lives from the class's initialisation to its clean-up.
    RegisterClassCallbacks(UI::Canvas::kClassID, &UI::Canvas::RegisterClass, &UI::Canvas::InitializeClass, nullptr,
                           &UI::Canvas::CleanupClass);
}

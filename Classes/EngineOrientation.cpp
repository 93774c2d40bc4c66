// The shell's orientation controller as the engine binding reaches it (kept
// apart: the shell and the screen manager each name the orientations).
#include "Classes/ScreenOrientation.h"

void BindingRequestOrientation(int orientation)
{
    OrientationController::Instance().RequestOrientation(orientation);
}

void BindingSetAllowedOrientations(int mask, bool notify)
{
    OrientationController::Instance().SetAllowedMask(mask);
    if (notify)
        NotifyAllowedOrientationsChanged();
}

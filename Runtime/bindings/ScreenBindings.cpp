// KavraEngine.Screen and GL.
#include <vector>

#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/bindings/GraphicsBindingHelpers.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/camera/RenderTargetClear.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/graphics/MatrixStack.h"
#include "Runtime/player/ScreenManager.h"

namespace
{
// ---------------------------------------------------------------- Screen

struct ScriptingResolution
{
    // Order and width of the fields must match the managed struct, because values are written
    // straight into managed array memory and returned to scripts by value.
    int32_t width;
    int32_t height;
    int32_t refreshRate;
};
// Three 32-bit integers make 12 bytes. A field added on this side alone stops the build here
// instead of shifting the elements that scripts read.
static_assert(IsBindingRecord<ScriptingResolution, 12>, "Resolution");

// One bit per orientation, so each can be allowed or refused separately. The values serve as
// template arguments below, which ties each managed property to its bit at compile time.
enum
{
    kAutorotatePortrait = 1,
    kAutorotatePortraitUpsideDown = 2,
    kAutorotateLandscapeLeft = 4,
    kAutorotateLandscapeRight = 8,
};

ScreenManager& Screen()
{
    return GetScreenManager();
}

// The array holds the structs themselves, not references, so each one is written at its address
// inside the array: with 12-byte elements, element 2 starts 24 bytes after element 0.
MonoArray* Screen_get_resolutions()
{
    // Kept as a local list so that the array's length and its contents come from the same query.
    const std::vector<ScreenResolution> list = Screen().GetResolutions();
    MonoArray* array =
        NewCommonValueArray(&CommonScriptingClasses::resolution, sizeof(ScriptingResolution), int(list.size()));
    for (size_t i = 0; i < list.size(); ++i)
    {
        auto* out =
            static_cast<ScriptingResolution*>(ManagedArrayElementAddress(array, int(i), sizeof(ScriptingResolution)));
        *out = ScriptingResolution{list[i].width, list[i].height, list[i].refreshRate};
    }
    return array;
}

// Copied field by field, so the screen manager's own record may change its layout without
// disturbing the one scripts see.
ScriptingResolution Screen_get_currentResolution()
{
    const ScreenResolution r = Screen().GetCurrentResolution();
    return ScriptingResolution{r.width, r.height, r.refreshRate};
}

void Screen_SetResolution(int width, int height, MonoBoolean fullscreen, int preferredRefreshRate)
{
    // Managed booleans arrive as integers, and the comparison with 0 turns any non-zero value into
    // plain true. The other setters here do the same.
    Screen().RequestResolution(width, height, fullscreen != 0, preferredRefreshRate);
}

MonoBoolean Screen_get_showCursor()
{
    return Screen().GetShowCursor();
}
void Screen_set_showCursor(MonoBoolean value)
{
    Screen().SetShowCursor(value != 0);
}
MonoBoolean Screen_get_lockCursor()
{
    return Screen().GetLockCursor();
}
void Screen_set_lockCursor(MonoBoolean value)
{
    Screen().SetLockCursor(value != 0);
}
int Screen_get_width()
{
    return Screen().GetWidth();
}
int Screen_get_height()
{
    return Screen().GetHeight();
}
float Screen_get_dpi()
{
    return Screen().GetDPI();
}
MonoBoolean Screen_get_fullScreen()
{
    return Screen().GetFullScreen();
}
// Applied by the screen manager later.
void Screen_set_fullScreen(MonoBoolean value)
{
    // Asking for the mode already in effect makes no request. The value is reduced to true or
    // false before comparing; otherwise a non-zero value other than 1 could look different from
    // true.
    if (Screen().GetFullScreen() == (value != 0))
        return;
    Screen().RequestFullScreen(value != 0);
}

// The bit is a template argument because the managed getter passes none: each instantiation is a
// separate function without parameters that can stand in the call table.
template<int Bit>
MonoBoolean Screen_get_autorotate()
{
    return Screen().IsOrientationAllowed(Bit);
}
// Switches only the orientation named by Bit and passes no information about the others.
template<int Bit>
void Screen_set_autorotate(MonoBoolean value)
{
    Screen().SetAllowedOrientation(Bit, value != 0);
}

int Screen_get_orientation()
{
    return Screen().GetScreenOrientation();
}
void Screen_set_orientation(int orientation)
{
    Screen().RequestOrientation(orientation);
}
int Screen_get_sleepTimeout()
{
    return Screen().GetSleepTimeout();
}
void Screen_set_sleepTimeout(int timeout)
{
    Screen().SetSleepTimeout(timeout);
}

// The autorotate rows pair a bit with a property name by hand, and the compiler cannot check that
// pairing. Getter and setter of one property must name the same constant, or a script would read
// back a different orientation from the one it set.
const InternalCallEntry kScreenCalls[] = {
    InternalCall<&Screen_get_resolutions>("KavraEngine.Screen::get_resolutions"),
    InternalCall<&Screen_get_currentResolution>("KavraEngine.Screen::get_currentResolution"),
    InternalCall<&Screen_SetResolution>("KavraEngine.Screen::SetResolution"),
    InternalCall<&Screen_get_showCursor>("KavraEngine.Screen::get_showCursor"),
    InternalCall<&Screen_set_showCursor>("KavraEngine.Screen::set_showCursor"),
    InternalCall<&Screen_get_lockCursor>("KavraEngine.Screen::get_lockCursor"),
    InternalCall<&Screen_set_lockCursor>("KavraEngine.Screen::set_lockCursor"),
    InternalCall<&Screen_get_width>("KavraEngine.Screen::get_width"),
    InternalCall<&Screen_get_height>("KavraEngine.Screen::get_height"),
    InternalCall<&Screen_get_dpi>("KavraEngine.Screen::get_dpi"),
    InternalCall<&Screen_get_fullScreen>("KavraEngine.Screen::get_fullScreen"),
    InternalCall<&Screen_set_fullScreen>("KavraEngine.Screen::set_fullScreen"),
    InternalCall<&Screen_get_autorotate<kAutorotatePortrait>>("KavraEngine.Screen::get_autorotateToPortrait"),
    InternalCall<&Screen_set_autorotate<kAutorotatePortrait>>("KavraEngine.Screen::set_autorotateToPortrait"),
    InternalCall<&Screen_get_autorotate<kAutorotatePortraitUpsideDown>>(
        "KavraEngine.Screen::get_autorotateToPortraitUpsideDown"),
    InternalCall<&Screen_set_autorotate<kAutorotatePortraitUpsideDown>>(
        "KavraEngine.Screen::set_autorotateToPortraitUpsideDown"),
    InternalCall<&Screen_get_autorotate<kAutorotateLandscapeLeft>>("KavraEngine.Screen::get_autorotateToLandscapeLeft"),
    InternalCall<&Screen_set_autorotate<kAutorotateLandscapeLeft>>("KavraEngine.Screen::set_autorotateToLandscapeLeft"),
    InternalCall<&Screen_get_autorotate<kAutorotateLandscapeRight>>(
        "KavraEngine.Screen::get_autorotateToLandscapeRight"),
    InternalCall<&Screen_set_autorotate<kAutorotateLandscapeRight>>(
        "KavraEngine.Screen::set_autorotateToLandscapeRight"),
    InternalCall<&Screen_get_orientation>("KavraEngine.Screen::get_orientation"),
    InternalCall<&Screen_set_orientation>("KavraEngine.Screen::set_orientation"),
    InternalCall<&Screen_get_sleepTimeout>("KavraEngine.Screen::get_sleepTimeout"),
    InternalCall<&Screen_set_sleepTimeout>("KavraEngine.Screen::set_sleepTimeout"),
};

// ---------------------------------------------------------------- GL

// The scripts' matrix stacks, shared by every script.
struct GLMatrixStacks
{
    // The three stacks move together: GL_PushMatrix adds one entry to each and GL_PopMatrix
    // removes one from each. Code that touched only one of them would leave later pops mixing
    // matrices from different pushes.
    MatrixStack world, view, projection;
};
// Built at the first use and kept until the program ends. Nothing here resets the stacks, so a
// push that one script leaves unmatched is still there for the next.
GLMatrixStacks& Stacks()
{
    static GLMatrixStacks stacks;
    return stacks;
}

// Immediate calls without a device do nothing.
template<class F>
void WithDevice(F f)
{
    // The device is looked up at each call and f runs at once or not at all. That is why the
    // lambdas below may capture their arguments by reference.
    if (GfxDevice* device = CurrentGfxDevice())
        f(*device);
}

void GL_Vertex3(float x, float y, float z)
{
    WithDevice([&](GfxDevice& d) { d.ImmediateVertex(x, y, z); });
}
void GL_INTERNAL_CALL_Vertex(const Vector3f* v)
{
    // The pointer form unpacks the vector and joins the scalar form, so both share one device
    // check and one immediate call.
    GL_Vertex3(v->x, v->y, v->z);
}
void GL_INTERNAL_CALL_Color(const ColorRGBAf* c)
{
    WithDevice([&](GfxDevice& d) { d.ImmediateColor(c->r, c->g, c->b, c->a); });
}
// Names no texture unit, in contrast to GL_MultiTexCoord3, which passes its unit on to a different
// device call.
void GL_TexCoord3(float x, float y, float z)
{
    WithDevice([&](GfxDevice& d) { d.ImmediateTexCoordAll(x, y, z); });
}
void GL_INTERNAL_CALL_TexCoord(const Vector3f* v)
{
    GL_TexCoord3(v->x, v->y, v->z);
}
void GL_TexCoord2(float x, float y)
{
    // The two-component form is the three-component one with z set to 0, as in GL_MultiTexCoord2.
    GL_TexCoord3(x, y, 0);
}
void GL_MultiTexCoord3(int unit, float x, float y, float z)
{
    WithDevice([&](GfxDevice& d) { d.ImmediateTexCoord(unit, x, y, z); });
}
void GL_MultiTexCoord2(int unit, float x, float y)
{
    GL_MultiTexCoord3(unit, x, y, 0);
}
void GL_INTERNAL_CALL_MultiTexCoord(int unit, const Vector3f* v)
{
    GL_MultiTexCoord3(unit, v->x, v->y, v->z);
}

// Translates the script's mode number into the device's own primitive number: 4 becomes 0 and 7
// becomes 2, for example. The two numberings are unrelated, so a new mode needs its own case.
void GL_Begin(int mode)
{
    // Left without a starting value because every accepted case sets it. The default case must
    // therefore never return to this function.
    int primitive;
    // The mode is checked before the device is looked up, so an invalid one raises even when there
    // is no device to draw with.
    switch (mode)
    {
    case 1: primitive = 3; break;
    case 4: primitive = 0; break;
    case 5: primitive = 1; break;
    case 7: primitive = 2; break;
    default: RaiseKavraException("%s", "Invalid mode for GL.Begin");
    }
    // Reached only with a primitive set by one of the cases above; without a device the call ends
    // here silently.
    WithDevice([&](GfxDevice& d) { d.ImmediateBegin(primitive); });
}
void GL_End()
{
    WithDevice([](GfxDevice& d) { d.ImmediateEnd(); });
}
void GL_LoadOrtho()
{
    WithDevice([](GfxDevice& d) { LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, d); });
}
void GL_LoadPixelMatrix()
{
    // The helper takes no device argument, so the device is only tested for here and not passed
    // on.
    if (CurrentGfxDevice())
        LoadPixelMatrixForCurrentCamera();
}
void GL_LoadPixelMatrixArgs(float left, float right, float bottom, float top)
{
    // Edges become an origin and a size: left 10, right 110, bottom 20, top 70 give the rectangle
    // (10, 20, 100, 50). Nothing is reordered, so with bottom 70 and top 20 the height is -50, and
    // that sign reaches the matrix helper.
    WithDevice([&](GfxDevice& d) { LoadPixelMatrix(Rectf(left, bottom, right - left, top - bottom), d, true, false); });
}
void GL_INTERNAL_CALL_Viewport(const Rectf* r)
{
    if (CurrentGfxDevice())
        SetGLViewport(*r);
}
void GL_INTERNAL_CALL_LoadProjectionMatrix(const Matrix4x4f* m)
{
    WithDevice([&](GfxDevice& d) { d.SetProjectionMatrix(*m); });
}
void GL_LoadIdentity()
{
    // Only the view matrix is reset; the world and projection matrices stay as they are.
    WithDevice([](GfxDevice& d) { d.SetViewMatrix(Matrix4x4f::identity); });
}
// The output starts as the identity, so a script reads a defined matrix even without a device.
// What is read is the combined world and view matrix, while the setter below writes the view
// alone, so the two agree only while the world matrix is the identity.
void GL_INTERNAL_get_modelview(Matrix4x4f* out)
{
    *out = Matrix4x4f::identity;
    WithDevice([&](GfxDevice& d) { d.GetWorldViewMatrix(*out); });
}
void GL_INTERNAL_set_modelview(const Matrix4x4f* m)
{
    WithDevice([&](GfxDevice& d) { d.SetViewMatrix(*m); });
}
// Replaces the world matrix; it does not multiply.
void GL_INTERNAL_CALL_MultMatrix(const Matrix4x4f* m)
{
    WithDevice([&](GfxDevice& d) { d.SetWorldMatrix(m->GetPtr()); });
}
// Saves the device's three matrices and leaves the device itself unchanged, so drawing goes on
// with the same matrices until a script sets new ones.
void GL_PushMatrix()
{
    WithDevice([](GfxDevice& d) {
        GLMatrixStacks& s = Stacks();
        s.view.Push(d.GetViewMatrix());
        s.world.Push(d.GetWorldMatrix());
        s.projection.Push(d.GetProjectionMatrix());
    });
}
// Takes one entry off each stack, matching what GL_PushMatrix adds, and only then hands the new
// tops to the device. Every push needs one pop.
void GL_PopMatrix()
{
    WithDevice([](GfxDevice& d) {
        GLMatrixStacks& s = Stacks();
        s.world.Pop();
        s.view.Pop();
        s.projection.Pop();
        d.SetViewMatrix(s.view.GetTop());
        d.SetWorldMatrix(s.world.GetTop().GetPtr());
        d.SetProjectionMatrix(s.projection.GetTop());
    });
}
void GL_INTERNAL_CALL_GetGPUProjectionMatrix(const Matrix4x4f* projection, MonoBoolean renderIntoTexture,
                                             Matrix4x4f* out)
{
    // Without a device the projection is handed back unchanged, so the output is written on both
    // paths.
    GfxDevice* device = CurrentGfxDevice();
    *out = device ? CalculateGPUProjectionMatrix(*device, *projection, renderIntoTexture != 0) : *projection;
}
MonoBoolean GL_get_wireframe()
{
    GfxDevice* device = CurrentGfxDevice();
    // The null test comes first and stops the evaluation, so a missing device reads as false and
    // is not dereferenced.
    return device && device->GetWireframe();
}
void GL_set_wireframe(MonoBoolean value)
{
    WithDevice([&](GfxDevice& d) { d.SetWireframe(value != 0); });
}
MonoBoolean GL_get_sRGBWrite()
{
    GfxDevice* device = CurrentGfxDevice();
    return device && device->GetSRGBWrite();
}
void GL_set_sRGBWrite(MonoBoolean value)
{
    WithDevice([&](GfxDevice& d) { d.SetSRGBWrite(value != 0); });
}
void GL_SetRevertBackfacing(MonoBoolean value)
{
    WithDevice([&](GfxDevice& d) { d.SetUserBackfaceMode(value != 0); });
}
void GL_INTERNAL_CALL_Internal_Clear(MonoBoolean clearDepth, MonoBoolean clearColor, const ColorRGBAf* color,
                                     float depth)
{
    // Tested by hand and not through WithDevice, because the clear function below takes no device
    // argument.
    if (!CurrentGfxDevice())
        return;
    // Colour contributes 1 and depth contributes 6, which is the two bits 2 and 4 together. Both
    // flags give 7, depth alone gives 6, and neither gives 0, which is still passed on.
    const uint32_t mask = (clearColor ? 1u : 0u) | (clearDepth ? 6u : 0u);
    ClearRenderTarget(mask, color->GetPtr(), depth, 0);
}
void GL_ClearWithSkybox(MonoBoolean clearDepth, MonoObject* camera)
{
    if (CurrentGfxDevice())
        ClearWithSkybox(clearDepth != 0, OptionalNative<Camera>(camera));
}
// The three matrices survive the device's state reset.
void GL_InvalidateState()
{
    // The reset has to stand between the push and the pop. The pair works on the stacks scripts
    // also use, but adds and removes exactly one entry, so a script's own open pushes keep their
    // depth. Without a device all three steps do nothing and the stacks stay balanced.
    GL_PushMatrix();
    WithDevice([](GfxDevice& d) { d.InvalidateState(); });
    GL_PopMatrix();
}
void GL_IssuePluginEvent(int eventID)
{
    WithDevice([&](GfxDevice& d) { d.IssuePluginEvent(eventID); });
}

// Rows with INTERNAL in their name pass vectors, colours, rectangles and matrices by pointer, the
// others plain values or object references. The function's parameters must follow the managed
// declaration, since the arguments arrive as that declaration lays them out.
const InternalCallEntry kGLCalls[] = {
    InternalCall<&GL_Vertex3>("KavraEngine.GL::Vertex3"),
    InternalCall<&GL_INTERNAL_CALL_Vertex>("KavraEngine.GL::INTERNAL_CALL_Vertex"),
    InternalCall<&GL_INTERNAL_CALL_Color>("KavraEngine.GL::INTERNAL_CALL_Color"),
    InternalCall<&GL_INTERNAL_CALL_TexCoord>("KavraEngine.GL::INTERNAL_CALL_TexCoord"),
    InternalCall<&GL_TexCoord2>("KavraEngine.GL::TexCoord2"),
    InternalCall<&GL_TexCoord3>("KavraEngine.GL::TexCoord3"),
    InternalCall<&GL_MultiTexCoord2>("KavraEngine.GL::MultiTexCoord2"),
    InternalCall<&GL_MultiTexCoord3>("KavraEngine.GL::MultiTexCoord3"),
    InternalCall<&GL_INTERNAL_CALL_MultiTexCoord>("KavraEngine.GL::INTERNAL_CALL_MultiTexCoord"),
    InternalCall<&GL_Begin>("KavraEngine.GL::Begin"),
    InternalCall<&GL_End>("KavraEngine.GL::End"),
    InternalCall<&GL_LoadOrtho>("KavraEngine.GL::LoadOrtho"),
    InternalCall<&GL_LoadPixelMatrix>("KavraEngine.GL::LoadPixelMatrix"),
    InternalCall<&GL_LoadPixelMatrixArgs>("KavraEngine.GL::LoadPixelMatrixArgs"),
    InternalCall<&GL_INTERNAL_CALL_Viewport>("KavraEngine.GL::INTERNAL_CALL_Viewport"),
    InternalCall<&GL_INTERNAL_CALL_LoadProjectionMatrix>("KavraEngine.GL::INTERNAL_CALL_LoadProjectionMatrix"),
    InternalCall<&GL_LoadIdentity>("KavraEngine.GL::LoadIdentity"),
    InternalCall<&GL_INTERNAL_get_modelview>("KavraEngine.GL::INTERNAL_get_modelview"),
    InternalCall<&GL_INTERNAL_set_modelview>("KavraEngine.GL::INTERNAL_set_modelview"),
    InternalCall<&GL_INTERNAL_CALL_MultMatrix>("KavraEngine.GL::INTERNAL_CALL_MultMatrix"),
    InternalCall<&GL_PushMatrix>("KavraEngine.GL::PushMatrix"),
    InternalCall<&GL_PopMatrix>("KavraEngine.GL::PopMatrix"),
    InternalCall<&GL_INTERNAL_CALL_GetGPUProjectionMatrix>("KavraEngine.GL::INTERNAL_CALL_GetGPUProjectionMatrix"),
    InternalCall<&GL_get_wireframe>("KavraEngine.GL::get_wireframe"),
    InternalCall<&GL_set_wireframe>("KavraEngine.GL::set_wireframe"),
    InternalCall<&GL_get_sRGBWrite>("KavraEngine.GL::get_sRGBWrite"),
    InternalCall<&GL_set_sRGBWrite>("KavraEngine.GL::set_sRGBWrite"),
    InternalCall<&GL_SetRevertBackfacing>("KavraEngine.GL::SetRevertBackfacing"),
    InternalCall<&GL_INTERNAL_CALL_Internal_Clear>("KavraEngine.GL::INTERNAL_CALL_Internal_Clear"),
    InternalCall<&GL_ClearWithSkybox>("KavraEngine.GL::ClearWithSkybox"),
    InternalCall<&GL_InvalidateState>("KavraEngine.GL::InvalidateState"),
    InternalCall<&GL_IssuePluginEvent>("KavraEngine.GL::IssuePluginEvent"),
};
} // namespace

// Screen and GL are registered as separate tables, one for each managed class.
KAVRA_INTERNAL_CALL_TABLE(Screen, kScreenCalls);
KAVRA_INTERNAL_CALL_TABLE(GL, kGLCalls);

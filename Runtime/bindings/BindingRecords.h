#pragma once
// The value types that cross internal calls. Each is a trivially copyable
// record with exactly the managed structure's layout: the runtime copies the
// bytes, and a record with a copy constructor of its own would be returned
// through another ABI path than the runtime expects.
#include <cstdint>
#include <type_traits>

#include "Runtime/Mono/MonoTypes.h"

#include "Runtime/foundation/math/AABB.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Quaternion.h"
#include "Runtime/foundation/math/Rect.h"
#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/foundation/math/Vector3.h"
#include "Runtime/foundation/math/Vector4.h"

template<class T, size_t Size>
constexpr bool IsBindingRecord = std::is_trivially_copyable_v<T>&& std::is_standard_layout_v<T> && sizeof(T) == Size;

// The engine's math types stand for the managed math structures directly.
static_assert(IsBindingRecord<Vector2f, 8>, "Vector2");
static_assert(IsBindingRecord<Vector3f, 12>, "Vector3");
static_assert(IsBindingRecord<Vector4f, 16>, "Vector4");
static_assert(IsBindingRecord<Quaternionf, 16>, "Quaternion");
static_assert(IsBindingRecord<ColorRGBAf, 16>, "Color");
static_assert(IsBindingRecord<ColorRGBA32, 4>, "Color32");
static_assert(IsBindingRecord<Rectf, 16>, "Rect");
static_assert(IsBindingRecord<Matrix4x4f, 64>, "Matrix4x4");
static_assert(IsBindingRecord<AABB, 24>, "Bounds");
static_assert(IsBindingRecord<Ray, 24>, "Ray");
static_assert(IsBindingRecord<Plane, 16>, "Plane");

// KavraEngine.Touch.
struct ScriptingTouch
{
    int32_t fingerId;
    Vector2f position;
    Vector2f rawPosition;
    Vector2f deltaPosition;
    float deltaTime;
    int32_t tapCount;
    int32_t phase; // 0 began, 1 moved, 2 stationary, 3 ended, 4 canceled
};
static_assert(IsBindingRecord<ScriptingTouch, 40>, "Touch");

// KavraEngine.iPhoneTouch: the older touch record, without the raw position.
struct ScriptingIPhoneTouch
{
    int32_t fingerId;
    Vector2f position;
    Vector2f deltaPosition;
    float timeDelta;
    int32_t tapCount;
    int32_t phase;
};
static_assert(IsBindingRecord<ScriptingIPhoneTouch, 32>, "iPhoneTouch");

// KavraEngine.CharacterInfo: one glyph of a font.
struct ScriptingCharacterInfo
{
    int32_t index; // the character code
    Rectf uv;
    Rectf vert;
    float width; // advance
    int32_t size;
    int32_t style;
    uint8_t flipped;
};
static_assert(IsBindingRecord<ScriptingCharacterInfo, 52>, "CharacterInfo");

// KavraEngine.UIVertex: a vertex of generated text and canvas meshes.
struct ScriptingUIVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv0;
    Vector2f uv1;
    Vector4f tangent;
};
static_assert(IsBindingRecord<ScriptingUIVertex, 60>, "UIVertex");

// KavraEngine.TextureDrawRequest: one texture draw, by reference. Its two
// object references make it 72 bytes on a 64-bit runtime.
struct ScriptingTextureDrawRequest
{
    Rectf screenRect;
    MonoObject* texture;
    Rectf sourceRect;
    int32_t leftBorder;
    int32_t rightBorder;
    int32_t topBorder;
    int32_t bottomBorder;
    ColorRGBA32 color;
    MonoObject* material;
};
static_assert(IsBindingRecord<ScriptingTextureDrawRequest, 16 + 2 * sizeof(void*) + 16 + 16 + 4 + (sizeof(void*) - 4)>,
              "TextureDrawRequest");

// KavraEngine.RenderBuffer: a render texture's instance ID and the device's
// native buffer. Calls that hand out a buffer write only the second field.
struct ScriptingRenderBuffer
{
    int32_t renderTextureInstanceID;
    void* bufferPtr;
};
static_assert(IsBindingRecord<ScriptingRenderBuffer, 2 * sizeof(void*)>, "RenderBuffer");

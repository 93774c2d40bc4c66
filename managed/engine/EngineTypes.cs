using System;
using System.Collections;
using System.Collections.Generic;

// The engine looks these types up by name when its assemblies load. They are
// declared here in their smallest useful form; each grows into its full API
// with the area that owns it.
namespace KavraEngine
{
    public struct Resolution
    {
        int m_Width, m_Height, m_RefreshRate;
        public int width { get { return m_Width; } set { m_Width = value; } }
        public int height { get { return m_Height; } set { m_Height = value; } }
        public int refreshRate { get { return m_RefreshRate; } set { m_RefreshRate = value; } }
    }
    // One glyph of a font, as the font's internal calls copy it.
    public struct CharacterInfo
    {
        public int index;
        public Rect uvRect;
        public Rect vertexRect;
        public float width;
        public int size;
        public FontStyle style;
        public bool orientationFlag;
    }
    public enum FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 }

    public enum TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 }

    // The shapes of GameObject.CreatePrimitive.
    public enum PrimitiveType { Sphere = 0, Capsule = 1, Cylinder = 2, Cube = 3, Plane = 4, Quad = 5 }
    // One touch of the frame, copied whole from the platform's touch table.
    public struct Touch
    {
        int m_FingerId;
        Vector2 m_Position;
        Vector2 m_RawPosition;
        Vector2 m_PositionDelta;
        float m_TimeDelta;
        int m_TapCount;
        TouchPhase m_Phase;

        public int fingerId { get { return m_FingerId; } }
        public Vector2 position { get { return m_Position; } }
        public Vector2 rawPosition { get { return m_RawPosition; } }
        public Vector2 deltaPosition { get { return m_PositionDelta; } }
        public float deltaTime { get { return m_TimeDelta; } }
        public int tapCount { get { return m_TapCount; } }
        public TouchPhase phase { get { return m_Phase; } }
    }

    // What one texture draw hands to the native side, by reference.
    public struct TextureDrawRequest
    {
        public Rect screenRect;
        public Texture texture;
        public Rect sourceRect;
        public int leftBorder;
        public int rightBorder;
        public int topBorder;
        public int bottomBorder;
        public Color32 color;
        public Material material;
    }
    public struct Keyframe { public float m_Time, m_Value, m_InTangent, m_OutTangent; }
    public struct AnimatorStateInfo { public int m_Name; }
    public struct AnimatorTransitionInfo { public int m_Name; }
    public struct AnimationInfo { public int m_ClipInstanceID; public float m_Weight; }
    public struct SkeletonBone { public string name; }
    public struct HumanBone { public string m_BoneName, m_HumanName; }
    // A vertex of generated text and canvas meshes.
    public struct UIVertex
    {
        public Vector3 position;
        public Vector3 normal;
        public Color32 color;
        public Vector2 uv0;
        public Vector2 uv1;
        public Vector4 tangent;

        public static Color32 defaultColor = new Color32(255, 255, 255, 255);
        public static Vector4 defaultTangent = new Vector4(1, 0, 0, -1);
        // Opaque white, facing the viewer.
        public static UIVertex defaultVertex = new UIVertex
        {
            position = Vector3.zero,
            normal = Vector3.back,
            color = defaultColor,
            uv0 = Vector2.zero,
            uv1 = Vector2.zero,
            tangent = defaultTangent
        };
    }
    public struct UICharInfo { public Vector2 cursorPos; public float charWidth; }
    public struct UILineInfo { public int startCharIdx; public int height; }
    public struct CacheIndex { public string name; public int bytesUsed, expires; }

    [Serializable] public partial class AnimationCurve { IntPtr m_Ptr; }
    [Serializable] public partial class Gradient { IntPtr m_Ptr; }
    public class AnimationEvent { float m_Time; }

    public partial class Texture : Object {}
    public partial class RenderTexture : Texture {}

    public class YieldInstruction {}
    public sealed class WaitForSeconds : YieldInstruction { internal float m_Seconds; public WaitForSeconds(float seconds) { m_Seconds = seconds; } }
    public sealed class WaitForFixedUpdate : YieldInstruction {}
    public sealed class WaitForEndOfFrame : YieldInstruction {}
    // The native record lives while this object does; its release is queued
    // to the main thread, since finalizers run on their own thread.
    public sealed class Coroutine : YieldInstruction
    {
        internal IntPtr m_Ptr;
        Coroutine() {}
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        extern void ReleaseCoroutine();
        ~Coroutine() { ReleaseCoroutine(); }
    }

    [AttributeUsage(AttributeTargets.Field, Inherited = true)]
    public sealed class SerializeField : Attribute {}
    [AttributeUsage(AttributeTargets.Class, Inherited = true)]
    public sealed class SerializePrivateVariables : Attribute {}
    [AttributeUsage(AttributeTargets.Field, Inherited = true)]
    public sealed class HideInInspector : Attribute {}

    public interface ISerializationCallbackReceiver
    {
        void OnBeforeSerialize();
        void OnAfterDeserialize();
    }

}

namespace KavraEngine.Serialization
{
    [AttributeUsage(AttributeTargets.Field, AllowMultiple = true, Inherited = false)]
    public class FormerlySerializedAsAttribute : Attribute
    {
        string m_oldName;
        public FormerlySerializedAsAttribute(string oldName) { m_oldName = oldName; }
        public string oldName { get { return m_oldName; } }
    }
}

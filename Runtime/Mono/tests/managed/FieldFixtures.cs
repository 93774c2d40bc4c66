using System;
using System.Collections.Generic;
using KavraEngine;

// Script classes whose serialized fields the field transfer tests walk.
namespace FieldFixtures
{
    public enum ByteEnum : byte { A, B = 200 }
    public enum IntEnum { X, Y = 70000 }
    public enum ShortEnum : short { P, Q }

    [Serializable] public struct Point { public int x; public float y; }
    [Serializable] public class Item { public string name; public int count; public bool used; }
    [Serializable] public class Holder { public Item item; public AllKinds target; }

    public class AllKinds : MonoBehaviour
    {
        public bool flag;
        public int i32;
        public byte u8;
        public sbyte s8;
        public float f;
        public double d;
        public string text;
        public Vector3 v3;
        public Vector2 v2;
        public Vector4 v4;
        public Rect rect;
        public Quaternion q;
        public Matrix4x4 m;
        public Bounds bounds;
        public Color color;
        public Color32 color32;
        public LayerMask mask;
        public AnimationCurve curve;
        public Gradient gradient;
        public RectOffset offset;
        public GUIStyle style;
        public ByteEnum byteEnum;
        public IntEnum intEnum;
        public int[] ints;
        public byte[] bytes;
        public bool[] bools;
        public string[] strings;
        public Vector3[] points;
        public Matrix4x4[] matrices;
        public float[] floats;
        public List<long> longs;
        public List<short> shorts;
        public List<ushort> ushorts;
        public List<uint> uints;
        public List<ulong> ulongs;
        public List<char> chars;
        public List<sbyte> sbytes;
        public List<double> doubles;
        public List<int> intList;
        public Point point;
        public Item item;
        public Item[] items;
        public List<Point> pointList;
        public AllKinds other;
        public KavraEngine.Object target;
        public AllKinds[] others;
        public AnimationCurve[] curves;
        public RectOffset[] offsets;
        public GUIStyle[] styles;
        public Holder holder;

        // Distinct values in every plain field; records are filled natively.
        public void Fill(KavraEngine.Object reference)
        {
            flag = true; i32 = -123456; u8 = 250; s8 = -5; f = 1.5f; d = Math.PI;
            text = "h\u00e9llo w\u00f6rld";
            v3 = new Vector3 { x = 1, y = 2, z = 3 };
            v2 = new Vector2 { x = 4, y = 5 };
            v4 = new Vector4 { x = 6, y = 7, z = 8, w = 9 };
            rect = new Rect(10, 11, 12, 13);
            q = new Quaternion { x = 0.1f, y = 0.2f, z = 0.3f, w = 0.4f };
            m = new Matrix4x4 { m00 = 1, m01 = 5, m10 = 2, m23 = 7, m33 = 1 };
            bounds = new Bounds(v3, new Vector3(1f, 0.5f, 0.25f));
            color = new Color { r = 0.1f, g = 0.2f, b = 0.3f, a = 0.4f };
            color32 = new Color32 { r = 1, g = 2, b = 3, a = 4 };
            mask = new LayerMask { m_Mask = 0x5555 };
            curve = new AnimationCurve();
            gradient = new Gradient();
            offset = new RectOffset();
            style = new GUIStyle();
            byteEnum = ByteEnum.B; intEnum = IntEnum.Y;
            ints = new int[] { 1, -2, 3 };
            bytes = new byte[] { 1, 2, 3, 4, 5 };
            bools = new bool[] { true, false, true };
            strings = new string[] { "a", null, "ccc" };
            points = new Vector3[] { v3, new Vector3 { x = -1 } };
            matrices = new Matrix4x4[] { m };
            floats = new float[] { 0.5f, -0.5f };
            longs = new List<long> { long.MinValue, 42 };
            shorts = new List<short> { -3 };
            ushorts = new List<ushort> { 65535, 1, 2 };
            uints = new List<uint> { 4000000000 };
            ulongs = new List<ulong> { ulong.MaxValue };
            chars = new List<char> { 'x', '\u20ac' };
            sbytes = new List<sbyte> { -128, 127 };
            doubles = new List<double> { 1e300 };
            intList = new List<int>(8) { 7, 8, 9 };
            point = new Point { x = 3, y = 4.5f };
            item = new Item { name = "sword", count = 2, used = true };
            items = new Item[] { new Item { name = "a" }, null };
            pointList = new List<Point> { point, new Point { x = -1 } };
            target = reference;
            others = new AllKinds[] { null, null };
            curves = new AnimationCurve[] { new AnimationCurve(), null };
            offsets = new RectOffset[] { new RectOffset() };
            styles = new GUIStyle[] { null };
            holder = new Holder { item = new Item { name = "inner", count = 9 } };
        }
    }

    public class FieldRules : MonoBehaviour
    {
        public int publicInt;
        [SerializeField] int privateSerialized;
        int privateHidden;
        public static int staticInt;
        public readonly int readonlyInt;
        public const int constInt = 3;
        [NonSerialized] public int nonSerialized;
        public long i64;
        public short i16;
        public ushort u16;
        public uint u32;
        public ulong u64;
        public char ch;
        public long[] i64s;
        public char[] chs;
        public List<long> i64List;
        public ShortEnum shortEnum;
        public IntEnum intEnum;
        public ByteEnum byteEnum;
        public Action callback;
        public FieldRules self;
        public bool flag;
    }

    [SerializePrivateVariables]
    public class PrivateSerialized : MonoBehaviour { int hidden; public int shown; }

    [Serializable] public class Node { public int value; public Node next; }
    public class NodeHolder : MonoBehaviour { public Node node; }

    [Serializable] public class CycleA { public int a; public CycleB b; }
    [Serializable] public class CycleB { public int b; public CycleA a; }
    public class CycleHolder : MonoBehaviour { public CycleA root; }

    public class BaseFields : MonoBehaviour { public int baseValue; }
    public class DerivedFields : BaseFields { public int derivedValue; }

    public class PlainOnly : MonoBehaviour
    {
        public int a;
        public string s;
        public Vector3 v;
        public Point p;
        public Item item;
    }

    public class MatrixOnly : MonoBehaviour { public Matrix4x4 m; }

    public class WithCallbacks : MonoBehaviour, ISerializationCallbackReceiver
    {
        public int value;
        [NonSerialized] public int before;
        [NonSerialized] public int after;
        public void OnBeforeSerialize() { before++; }
        public void OnAfterDeserialize() { after++; }
    }

    // Twenty fields of the common kinds, for the read benchmark.
    public class Twenty : MonoBehaviour
    {
        public int a0, a1, a2, a3, a4;
        public float f0, f1, f2, f3, f4;
        public bool b0, b1;
        public Vector3 v0, v1;
        public Color c0;
        public string s0, s1;
        public int a5, a6, a7;
    }
}

// A script component with fields, written and read through its component.
public class FieldCarrier : MonoBehaviour
{
    public int score;
    public string title;
    public System.Collections.Generic.List<int> values;
    public FieldFixtures.Item item;
    public FieldCarrier buddy;
    public void Fill() { buddy = this; score = 77; title = "carrier"; values = new System.Collections.Generic.List<int> { 4, 5 }; item = new FieldFixtures.Item { name = "gem", count = 3 }; }
}

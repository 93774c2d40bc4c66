using System;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // A 4x4 matrix in column-major order, laid out as the engine's Matrix4x4f:
    // element (row r, column c) is float number r + 4c, and mRC names it.
    // Points are column vectors, so A * B applies B first. Products and point
    // transforms are managed arithmetic (the rule of Mathf); inversion,
    // transposition, TRS and the projections are engine calls.
    public struct Matrix4x4
    {
        public float m00;
        public float m10;
        public float m20;
        public float m30;
        public float m01;
        public float m11;
        public float m21;
        public float m31;
        public float m02;
        public float m12;
        public float m22;
        public float m32;
        public float m03;
        public float m13;
        public float m23;
        public float m33;

        public float this[int row, int column]
        {
            get { return this[row + column * 4]; }
            set { this[row + column * 4] = value; }
        }

        public float this[int index]
        {
            get
            {
                switch (index)
                {
                    case 0: return m00;
                    case 1: return m10;
                    case 2: return m20;
                    case 3: return m30;
                    case 4: return m01;
                    case 5: return m11;
                    case 6: return m21;
                    case 7: return m31;
                    case 8: return m02;
                    case 9: return m12;
                    case 10: return m22;
                    case 11: return m32;
                    case 12: return m03;
                    case 13: return m13;
                    case 14: return m23;
                    case 15: return m33;
                    default: throw new IndexOutOfRangeException("Invalid matrix index!");
                }
            }
            set
            {
                switch (index)
                {
                    case 0: m00 = value; break;
                    case 1: m10 = value; break;
                    case 2: m20 = value; break;
                    case 3: m30 = value; break;
                    case 4: m01 = value; break;
                    case 5: m11 = value; break;
                    case 6: m21 = value; break;
                    case 7: m31 = value; break;
                    case 8: m02 = value; break;
                    case 9: m12 = value; break;
                    case 10: m22 = value; break;
                    case 11: m32 = value; break;
                    case 12: m03 = value; break;
                    case 13: m13 = value; break;
                    case 14: m23 = value; break;
                    case 15: m33 = value; break;
                    default: throw new IndexOutOfRangeException("Invalid matrix index!");
                }
            }
        }

        public Vector4 GetColumn(int i) { return new Vector4(this[0, i], this[1, i], this[2, i], this[3, i]); }

        public Vector4 GetRow(int i) { return new Vector4(this[i, 0], this[i, 1], this[i, 2], this[i, 3]); }

        public void SetColumn(int i, Vector4 v)
        {
            this[0, i] = v.x;
            this[1, i] = v.y;
            this[2, i] = v.z;
            this[3, i] = v.w;
        }

        public void SetRow(int i, Vector4 v)
        {
            this[i, 0] = v.x;
            this[i, 1] = v.y;
            this[i, 2] = v.z;
            this[i, 3] = v.w;
        }

        public static Matrix4x4 zero { get { return new Matrix4x4(); } }

        public static Matrix4x4 identity
        {
            get
            {
                Matrix4x4 m = new Matrix4x4();
                m.m00 = 1f;
                m.m11 = 1f;
                m.m22 = 1f;
                m.m33 = 1f;
                return m;
            }
        }

        public static Matrix4x4 Scale(Vector3 v)
        {
            Matrix4x4 m = new Matrix4x4();
            m.m00 = v.x;
            m.m11 = v.y;
            m.m22 = v.z;
            m.m33 = 1f;
            return m;
        }

        // Divides by the projected w without a test.
        public Vector3 MultiplyPoint(Vector3 v)
        {
            float x = (float)((double)m00 * v.x + (double)m01 * v.y + (double)m02 * v.z + m03);
            float y = (float)((double)m10 * v.x + (double)m11 * v.y + (double)m12 * v.z + m13);
            float z = (float)((double)m20 * v.x + (double)m21 * v.y + (double)m22 * v.z + m23);
            float w = (float)((double)m30 * v.x + (double)m31 * v.y + (double)m32 * v.z + m33);
            w = (float)(1.0 / w);
            return new Vector3((float)((double)x * w), (float)((double)y * w), (float)((double)z * w));
        }

        // Row 3 is ignored.
        public Vector3 MultiplyPoint3x4(Vector3 v)
        {
            return new Vector3((float)((double)m00 * v.x + (double)m01 * v.y + (double)m02 * v.z + m03),
                               (float)((double)m10 * v.x + (double)m11 * v.y + (double)m12 * v.z + m13),
                               (float)((double)m20 * v.x + (double)m21 * v.y + (double)m22 * v.z + m23));
        }

        public Vector3 MultiplyVector(Vector3 v)
        {
            return new Vector3((float)((double)m00 * v.x + (double)m01 * v.y + (double)m02 * v.z),
                               (float)((double)m10 * v.x + (double)m11 * v.y + (double)m12 * v.z),
                               (float)((double)m20 * v.x + (double)m21 * v.y + (double)m22 * v.z));
        }

        public static Matrix4x4 operator *(Matrix4x4 a, Matrix4x4 b)
        {
            Matrix4x4 r;
            r.m00 = (float)((double)a.m00 * b.m00 + (double)a.m01 * b.m10 + (double)a.m02 * b.m20 + (double)a.m03 * b.m30);
            r.m01 = (float)((double)a.m00 * b.m01 + (double)a.m01 * b.m11 + (double)a.m02 * b.m21 + (double)a.m03 * b.m31);
            r.m02 = (float)((double)a.m00 * b.m02 + (double)a.m01 * b.m12 + (double)a.m02 * b.m22 + (double)a.m03 * b.m32);
            r.m03 = (float)((double)a.m00 * b.m03 + (double)a.m01 * b.m13 + (double)a.m02 * b.m23 + (double)a.m03 * b.m33);
            r.m10 = (float)((double)a.m10 * b.m00 + (double)a.m11 * b.m10 + (double)a.m12 * b.m20 + (double)a.m13 * b.m30);
            r.m11 = (float)((double)a.m10 * b.m01 + (double)a.m11 * b.m11 + (double)a.m12 * b.m21 + (double)a.m13 * b.m31);
            r.m12 = (float)((double)a.m10 * b.m02 + (double)a.m11 * b.m12 + (double)a.m12 * b.m22 + (double)a.m13 * b.m32);
            r.m13 = (float)((double)a.m10 * b.m03 + (double)a.m11 * b.m13 + (double)a.m12 * b.m23 + (double)a.m13 * b.m33);
            r.m20 = (float)((double)a.m20 * b.m00 + (double)a.m21 * b.m10 + (double)a.m22 * b.m20 + (double)a.m23 * b.m30);
            r.m21 = (float)((double)a.m20 * b.m01 + (double)a.m21 * b.m11 + (double)a.m22 * b.m21 + (double)a.m23 * b.m31);
            r.m22 = (float)((double)a.m20 * b.m02 + (double)a.m21 * b.m12 + (double)a.m22 * b.m22 + (double)a.m23 * b.m32);
            r.m23 = (float)((double)a.m20 * b.m03 + (double)a.m21 * b.m13 + (double)a.m22 * b.m23 + (double)a.m23 * b.m33);
            r.m30 = (float)((double)a.m30 * b.m00 + (double)a.m31 * b.m10 + (double)a.m32 * b.m20 + (double)a.m33 * b.m30);
            r.m31 = (float)((double)a.m30 * b.m01 + (double)a.m31 * b.m11 + (double)a.m32 * b.m21 + (double)a.m33 * b.m31);
            r.m32 = (float)((double)a.m30 * b.m02 + (double)a.m31 * b.m12 + (double)a.m32 * b.m22 + (double)a.m33 * b.m32);
            r.m33 = (float)((double)a.m30 * b.m03 + (double)a.m31 * b.m13 + (double)a.m32 * b.m23 + (double)a.m33 * b.m33);
            return r;
        }

        public static Vector4 operator *(Matrix4x4 m, Vector4 v)
        {
            return new Vector4(
                (float)((double)m.m00 * v.x + (double)m.m01 * v.y + (double)m.m02 * v.z + (double)m.m03 * v.w),
                (float)((double)m.m10 * v.x + (double)m.m11 * v.y + (double)m.m12 * v.z + (double)m.m13 * v.w),
                (float)((double)m.m20 * v.x + (double)m.m21 * v.y + (double)m.m22 * v.z + (double)m.m23 * v.w),
                (float)((double)m.m30 * v.x + (double)m.m31 * v.y + (double)m.m32 * v.z + (double)m.m33 * v.w));
        }

        // Approximate, column by column as 4-float vectors.
        public static bool operator ==(Matrix4x4 lhs, Matrix4x4 rhs)
        {
            return lhs.GetColumn(0) == rhs.GetColumn(0) && lhs.GetColumn(1) == rhs.GetColumn(1) &&
                   lhs.GetColumn(2) == rhs.GetColumn(2) && lhs.GetColumn(3) == rhs.GetColumn(3);
        }

        public static bool operator !=(Matrix4x4 lhs, Matrix4x4 rhs) { return !(lhs == rhs); }

        // Exact, NaN equal to NaN.
        public override bool Equals(object other)
        {
            if (!(other is Matrix4x4))
                return false;
            Matrix4x4 m = (Matrix4x4)other;
            return GetColumn(0).Equals(m.GetColumn(0)) && GetColumn(1).Equals(m.GetColumn(1)) &&
                   GetColumn(2).Equals(m.GetColumn(2)) && GetColumn(3).Equals(m.GetColumn(3));
        }

        public override int GetHashCode()
        {
            return GetColumn(0).GetHashCode() ^ (GetColumn(1).GetHashCode() << 2) ^ (GetColumn(2).GetHashCode() >> 2) ^
                   (GetColumn(3).GetHashCode() >> 1);
        }

        // A singular matrix gives the zero matrix.
        public static Matrix4x4 Inverse(Matrix4x4 m) { return INTERNAL_CALL_Inverse(ref m); }

        public Matrix4x4 inverse { get { return Inverse(this); } }

        public static Matrix4x4 Transpose(Matrix4x4 m) { return INTERNAL_CALL_Transpose(ref m); }

        public Matrix4x4 transpose { get { return Transpose(this); } }

        // False, with a zero dest, for a singular matrix.
        public static bool Invert(Matrix4x4 inMatrix, out Matrix4x4 dest) { return INTERNAL_CALL_Invert(ref inMatrix, out dest); }

        // Every element within 1e-5 of the identity's.
        public extern bool isIdentity { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // Translation * rotation * scale.
        public static Matrix4x4 TRS(Vector3 pos, Quaternion q, Vector3 s) { return INTERNAL_CALL_TRS(ref pos, ref q, ref s); }

        public void SetTRS(Vector3 pos, Quaternion q, Vector3 s) { this = TRS(pos, q, s); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);

        // fov is the vertical field of view in degrees.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar);

        public override string ToString()
        {
            return EngineString.Format(
                "{0:F5}\t{1:F5}\t{2:F5}\t{3:F5}\n{4:F5}\t{5:F5}\t{6:F5}\t{7:F5}\n{8:F5}\t{9:F5}\t{10:F5}\t{11:F5}\n{12:F5}\t{13:F5}\t{14:F5}\t{15:F5}\n",
                m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33);
        }

        public string ToString(string format)
        {
            return EngineString.Format(
                "{0}\t{1}\t{2}\t{3}\n{4}\t{5}\t{6}\t{7}\n{8}\t{9}\t{10}\t{11}\n{12}\t{13}\t{14}\t{15}\n",
                m00.ToString(format), m01.ToString(format), m02.ToString(format), m03.ToString(format),
                m10.ToString(format), m11.ToString(format), m12.ToString(format), m13.ToString(format),
                m20.ToString(format), m21.ToString(format), m22.ToString(format), m23.ToString(format),
                m30.ToString(format), m31.ToString(format), m32.ToString(format), m33.ToString(format));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Matrix4x4 INTERNAL_CALL_Inverse(ref Matrix4x4 m);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Matrix4x4 INTERNAL_CALL_Transpose(ref Matrix4x4 m);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_CALL_Invert(ref Matrix4x4 inMatrix, out Matrix4x4 dest);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Matrix4x4 INTERNAL_CALL_TRS(ref Vector3 pos, ref Quaternion q, ref Vector3 s);
    }
}

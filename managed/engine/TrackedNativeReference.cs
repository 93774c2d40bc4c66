using System;

namespace KavraEngine
{
    // A handle of a native record that is not an engine object. Only the
    // native pointer counts: a handle whose pointer is gone equals null.
    public class TrackedNativeReference
    {
        internal IntPtr m_Ptr;

        protected TrackedNativeReference() {}

        public static bool operator ==(TrackedNativeReference x, TrackedNativeReference y)
        {
            object xo = x, yo = y;
            if (yo == null && xo == null)
                return true;
            if (yo == null)
                return x.m_Ptr == IntPtr.Zero;
            if (xo == null)
                return y.m_Ptr == IntPtr.Zero;
            return x.m_Ptr == y.m_Ptr;
        }

        public static bool operator !=(TrackedNativeReference x, TrackedNativeReference y) { return !(x == y); }

        public static implicit operator bool(TrackedNativeReference exists) { return exists != null; }

        public override bool Equals(object o) { return (o as TrackedNativeReference) == this; }

        public override int GetHashCode() { return (int)m_Ptr.ToInt64(); }
    }

    // The default of a parameter, for documentation and tools only.
    [AttributeUsage(AttributeTargets.Parameter)]
    public sealed class ParameterDefaultValueAttribute : Attribute
    {
        object m_Value;

        public ParameterDefaultValueAttribute(object value) { m_Value = value; }

        public object value { get { return m_Value; } }

        public override bool Equals(object obj)
        {
            ParameterDefaultValueAttribute other = obj as ParameterDefaultValueAttribute;
            if (other == null)
                return false;
            if (m_Value == null)
                return other.value == null;
            return m_Value.Equals(other.value);
        }

        public override int GetHashCode() { return m_Value == null ? base.GetHashCode() : m_Value.GetHashCode(); }
    }

    // Marks members of the public scripting surface.
    public class ApiMarkerAttribute : Attribute
    {
        public ApiMarkerAttribute() {}
    }
}

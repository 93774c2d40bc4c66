using System;
using System.Collections.Generic;
using System.IO;
using System.Reflection;
using System.Runtime.Serialization;

namespace KavraEngine
{
    // The engine's own exceptions. Every instance carries the result code
    // E_POINTER (0x80004003).
    [Serializable]
    public class KavraException : Exception
    {
        const int Result = unchecked((int)0x80004003);
        internal const string DefaultMessage = "A Kavra engine error occurred.";

        public KavraException() : base(DefaultMessage) { HResult = Result; }
        public KavraException(string message) : base(message) { HResult = Result; }
        public KavraException(string message, Exception innerException) : base(message, innerException) { HResult = Result; }
        protected KavraException(SerializationInfo info, StreamingContext context) : base(info, context) {}
    }

    // A component that a script asked for is not on the game object.
    [Serializable]
    public class MissingComponentException : Exception
    {
        const int Result = unchecked((int)0x80004003);

        public MissingComponentException() : base(KavraException.DefaultMessage) { HResult = Result; }
        public MissingComponentException(string message) : base(message) { HResult = Result; }
        public MissingComponentException(string message, Exception innerException) : base(message, innerException) { HResult = Result; }
        protected MissingComponentException(SerializationInfo info, StreamingContext context) : base(info, context) {}
    }

    // A reference that was set points to a destroyed object.
    [Serializable]
    public class MissingReferenceException : Exception
    {
        const int Result = unchecked((int)0x80004003);

        public MissingReferenceException() : base(KavraException.DefaultMessage) { HResult = Result; }
        public MissingReferenceException(string message) : base(message) { HResult = Result; }
        public MissingReferenceException(string message, Exception innerException) : base(message, innerException) { HResult = Result; }
        protected MissingReferenceException(SerializationInfo info, StreamingContext context) : base(info, context) {}
    }

    // A serialized reference was never assigned.
    [Serializable]
    public class UnassignedReferenceException : Exception
    {
        const int Result = unchecked((int)0x80004003);

        public UnassignedReferenceException() : base(KavraException.DefaultMessage) { HResult = Result; }
        public UnassignedReferenceException(string message) : base(message) { HResult = Result; }
        public UnassignedReferenceException(string message, Exception innerException) : base(message, innerException) { HResult = Result; }
        protected UnassignedReferenceException(SerializationInfo info, StreamingContext context) : base(info, context) {}
    }

    // A component class that carries it may appear only once on a game object.
    [AttributeUsage(AttributeTargets.Class, Inherited = false)]
    public sealed class DisallowMultipleInclusionAttribute : Attribute {}

    // Components that are added with the one that carries it.
    [AttributeUsage(AttributeTargets.Class, AllowMultiple = true, Inherited = false)]
    public sealed class RequiredComponentsAttribute : Attribute
    {
        public Type m_Type0;
        public Type m_Type1;
        public Type m_Type2;

        public RequiredComponentsAttribute(Type requiredComponent) { m_Type0 = requiredComponent; }
        public RequiredComponentsAttribute(Type requiredComponent, Type requiredComponent2)
        {
            m_Type0 = requiredComponent;
            m_Type1 = requiredComponent2;
        }
        public RequiredComponentsAttribute(Type requiredComponent, Type requiredComponent2, Type requiredComponent3)
        {
            m_Type0 = requiredComponent;
            m_Type1 = requiredComponent2;
            m_Type2 = requiredComponent3;
        }
    }

    // The script also runs outside play mode.
    [AttributeUsage(AttributeTargets.Class, Inherited = false)]
    public sealed class EditorScriptAttribute : Attribute {}

    // Markers that only tools read.
    public sealed class AddComponentMenu : Attribute { public AddComponentMenu() {} }
    public sealed class ContextMenu : Attribute { public ContextMenu() {} }
    public sealed class NotConverted : Attribute { public NotConverted() {} }
    public sealed class NotRenamed : Attribute { public NotRenamed() {} }
    public sealed class NotFlashValidated : Attribute { public NotFlashValidated() {} }

    // How a field is shown in an inspector.
    [AttributeUsage(AttributeTargets.Field, Inherited = true, AllowMultiple = false)]
    public abstract class PropertyAttribute : Attribute
    {
        public int order { get; set; }
    }

    public sealed class IntRangeAttribute : PropertyAttribute
    {
        public readonly int min;
        public readonly int max;
        public IntRangeAttribute(int min, int max) { this.min = min; this.max = max; }
    }

    public sealed class IndentAttribute : PropertyAttribute
    {
        public readonly int level;
        public IndentAttribute(int level) { this.level = level; }
    }

    public sealed class SpaceAttribute : PropertyAttribute
    {
        public readonly float height;
        public SpaceAttribute(float height) { this.height = height; }
    }

    public sealed class TooltipAttribute : PropertyAttribute
    {
        public readonly string tooltip;
        public TooltipAttribute(string tooltip) { this.tooltip = tooltip; }
    }

    public sealed class RangeAttribute : PropertyAttribute
    {
        public readonly float min;
        public readonly float max;
        public RangeAttribute(float min, float max) { this.min = min; this.max = max; }
    }

    public sealed class MultilineAttribute : PropertyAttribute
    {
        public readonly int lines;
        public MultilineAttribute() { lines = 3; }
        public MultilineAttribute(int lines) { this.lines = lines; }
    }

    public sealed class TextAreaAttribute : PropertyAttribute
    {
        public readonly int minLines;
        public readonly int maxLines;
        public TextAreaAttribute() { minLines = 3; maxLines = 3; }
        public TextAreaAttribute(int minLines, int maxLines) { this.minLines = minLines; this.maxLines = maxLines; }
    }

    // Questions the native runtime asks about a script class when a component
    // is added. Base classes are walked up to, not including, Object.
    internal static class AttributeHelperEngine
    {
        static Type GetParentTypeDisallowingMultipleInclusion(Type type)
        {
            Stack<Type> chain = new Stack<Type>();
            while (type != null && type != typeof(Object))
            {
                chain.Push(type);
                type = type.BaseType;
            }
            while (chain.Count > 0)
            {
                Type candidate = chain.Pop();
                if (candidate.GetCustomAttributes(typeof(DisallowMultipleInclusionAttribute), false).Length != 0)
                    return candidate;
            }
            return null;
        }

        static Type[] GetRequiredComponents(Type klass)
        {
            List<Type> result = null;
            while (klass != null && klass != typeof(Object))
            {
                object[] attributes = klass.GetCustomAttributes(typeof(RequiredComponentsAttribute), false);
                Type baseType = klass.BaseType;
                foreach (RequiredComponentsAttribute attribute in attributes)
                {
                    if (result == null && attributes.Length == 1 && baseType == typeof(Object))
                        return new[] { attribute.m_Type0, attribute.m_Type1, attribute.m_Type2 };
                    if (result == null)
                        result = new List<Type>();
                    if (attribute.m_Type0 != null)
                        result.Add(attribute.m_Type0);
                    if (attribute.m_Type1 != null)
                        result.Add(attribute.m_Type1);
                    if (attribute.m_Type2 != null)
                        result.Add(attribute.m_Type2);
                }
                klass = baseType;
            }
            return result == null ? null : result.ToArray();
        }

        static bool CheckIsEditorScript(Type klass)
        {
            while (klass != null && klass != typeof(Object))
            {
                if (klass.GetCustomAttributes(typeof(EditorScriptAttribute), false).Length != 0)
                    return true;
                klass = klass.BaseType;
            }
            return false;
        }
    }

    // Calls a named method by reflection for the native coroutine runner.
    internal sealed class SetupCoroutine
    {
        const BindingFlags InstanceMethod = BindingFlags.InvokeMethod | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance;
        const BindingFlags StaticMethod = BindingFlags.InvokeMethod | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static;

        public SetupCoroutine() {}

        static object InvokeMember(object behaviour, string name, object variable)
        {
            object[] args = variable == null ? null : new object[] { variable };
            return behaviour.GetType().InvokeMember(name, InstanceMethod, null, behaviour, args, null, null, null);
        }

        static object InvokeStatic(Type klass, string name, object variable)
        {
            object[] args = variable == null ? null : new object[] { variable };
            return klass.InvokeMember(name, StaticMethod, null, null, args, null, null, null);
        }
    }

    // Small services the native side and the tools ask for by name.
    internal static class ScriptingUtils
    {
        const string ToolsAssembly = "KavraEditor";
        const string ToolsType = "KavraEditor.EditorApplication";

        internal static void InitLogWriter() { KavraLogWriter.Init(); }

        internal static Type LookupType(string assemblyName, string typeName)
        {
            try
            {
                Assembly assembly = Assembly.Load(assemblyName);
                return assembly == null ? null : assembly.GetType(typeName);
            }
            catch (Exception)
            {
                return null;
            }
        }

        internal static MemberInfo LookupToolsMember(string name)
        {
            Type type = LookupType(ToolsAssembly, ToolsType);
            if (type == null)
                throw new InvalidOperationException("The tools type " + ToolsType + " is not loaded.");
            MemberInfo[] members = type.GetMember(name, BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static | BindingFlags.Instance);
            if (members.Length == 0)
                throw new MissingMemberException("The tools type has no member named " + name + ".");
            return members[0];
        }

        // The first 8 bytes in hexadecimal, for identifiers in logs.
        internal static string FormatFirstBytes(byte[] bytes)
        {
            if (bytes == null || bytes.Length < 8)
                return "";
            return string.Format("{0:x2}{1:x2}{2:x2}{3:x2}-{4:x2}{5:x2}{6:x2}{7:x2}",
                bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7]);
        }

        internal static bool IsEditor() { return false; }
        internal static bool IsWebPlayer() { return false; }
        internal static bool IsDevelopmentTool() { return false; }
        internal static bool IsPlaying() { return true; }
        internal static bool IsPlayer() { return true; }
    }
}

using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // The reachability walk behind unloading unused assets: from given roots,
    // or from the static fields of the script assemblies, it finds every
    // reachable object of a filter class. Objects are compared by reference;
    // the visited set lives until the walk is finished.
    internal sealed class LivenessWalker
    {
        sealed class ReferenceComparer : IEqualityComparer<object>
        {
            public new bool Equals(object a, object b) { return ReferenceEquals(a, b); }
            public int GetHashCode(object o) { return RuntimeHelpers.GetHashCode(o); }
        }

        const BindingFlags kInstanceFields = BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.DeclaredOnly;
        const BindingFlags kStaticFields = BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.DeclaredOnly;

        readonly HashSet<object> visited = new HashSet<object>(new ReferenceComparer());
        readonly Dictionary<Type, FieldInfo[]> fieldCache = new Dictionary<Type, FieldInfo[]>();
        readonly Stack<object> pending = new Stack<object>();
        readonly List<object> found = new List<object>();
        readonly Type filter;

        LivenessWalker(Type filter) { this.filter = filter; }

        static LivenessWalker Begin(Type filter) { return new LivenessWalker(filter); }

        // Newly found objects of the filter class, in the order they were reached.
        object[] FromRoot(object root)
        {
            found.Clear();
            Push(root);
            Drain();
            return found.ToArray();
        }

        object[] FromStatics(Assembly[] assemblies)
        {
            found.Clear();
            foreach (Assembly assembly in assemblies)
            {
                if (assembly == null)
                    continue;
                Type[] types;
                try { types = assembly.GetTypes(); }
                catch (ReflectionTypeLoadException e) { types = e.Types; }
                foreach (Type type in types)
                {
                    if (type == null || type.ContainsGenericParameters)
                        continue;
                    foreach (FieldInfo field in type.GetFields(kStaticFields))
                    {
                        if (field.IsLiteral || !MayHoldReferences(field.FieldType))
                            continue;
                        object value;
                        try { value = field.GetValue(null); }
                        catch (Exception) { continue; }
                        Push(value);
                    }
                }
            }
            Drain();
            return found.ToArray();
        }

        void Finish()
        {
            visited.Clear();
            fieldCache.Clear();
            pending.Clear();
            found.Clear();
        }

        void Push(object o)
        {
            if (o == null || o is string || o is Type || o is Pointer)
                return;
            if (!visited.Add(o))
                return;
            pending.Push(o);
        }

        void Drain()
        {
            while (pending.Count != 0)
            {
                object o = pending.Pop();
                Type type = o.GetType();
                if (filter != null && filter.IsInstanceOfType(o))
                    found.Add(o);
                Array array = o as Array;
                if (array != null)
                {
                    if (MayHoldReferences(type.GetElementType()))
                    {
                        foreach (object element in array)
                            Push(element);
                    }
                    continue;
                }
                for (Type t = type; t != null && t != typeof(object); t = t.BaseType)
                {
                    foreach (FieldInfo field in FieldsOf(t))
                        Push(field.GetValue(o));
                }
            }
        }

        FieldInfo[] FieldsOf(Type type)
        {
            FieldInfo[] fields;
            if (fieldCache.TryGetValue(type, out fields))
                return fields;
            List<FieldInfo> list = new List<FieldInfo>();
            foreach (FieldInfo field in type.GetFields(kInstanceFields))
            {
                if (MayHoldReferences(field.FieldType))
                    list.Add(field);
            }
            fields = list.ToArray();
            fieldCache[type] = fields;
            return fields;
        }

        static bool MayHoldReferences(Type type)
        {
            if (type.IsPointer || type.IsPrimitive || type.IsEnum || type == typeof(string) || type == typeof(IntPtr) || type == typeof(UIntPtr))
                return false;
            return true;
        }
    }
}

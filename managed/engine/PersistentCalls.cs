using System;
using System.Collections.Generic;
using System.Reflection;

namespace KavraEngine.Events
{
    public enum PersistentCallMode
    {
        EventDefined = 0,
        Void = 1,
        Object = 2,
        Int = 3,
        Float = 4,
        String = 5,
        Bool = 6
    }

    public enum PersistentCallState
    {
        Off = 0,
        On = 1,
        OnByDefault = 2
    }

    // Finds a type by its assembly-qualified name among the assemblies this
    // domain has already loaded. The names come from scene and bundle data,
    // which may be downloaded, so resolving one must never load an assembly
    // (the class library's lookup by name would). Generic and array names are
    // refused for the same reason: their argument names would be resolved too.
    internal static class LoadedTypes
    {
        public static Type Find(string assemblyQualifiedName)
        {
            if (string.IsNullOrEmpty(assemblyQualifiedName) || assemblyQualifiedName.IndexOf('[') >= 0 ||
                assemblyQualifiedName.IndexOf(']') >= 0)
                return null;
            string typeName = assemblyQualifiedName;
            string assemblyName = null;
            int comma = assemblyQualifiedName.IndexOf(',');
            if (comma >= 0)
            {
                typeName = assemblyQualifiedName.Substring(0, comma);
                int next = assemblyQualifiedName.IndexOf(',', comma + 1);
                assemblyName = (next >= 0 ? assemblyQualifiedName.Substring(comma + 1, next - comma - 1)
                                          : assemblyQualifiedName.Substring(comma + 1)).Trim();
                if (assemblyName.Length == 0)
                    assemblyName = null;
            }
            typeName = typeName.Trim();
            if (typeName.Length == 0)
                return null;
            foreach (Assembly assembly in AppDomain.CurrentDomain.GetAssemblies())
            {
                if (assemblyName != null && !string.Equals(assembly.GetName().Name, assemblyName, StringComparison.Ordinal))
                    continue;
                Type type;
                try
                {
                    type = assembly.GetType(typeName, false);
                }
                catch (Exception)
                {
                    type = null;
                }
                if (type != null)
                    return type;
            }
            return null;
        }

        // The argument type of an object call: the stored type when it is
        // found, else the engine object class.
        public static Type ObjectArgumentType(string assemblyQualifiedName)
        {
            Type type = Find(assemblyQualifiedName);
            return type ?? typeof(Object);
        }
    }

    [Serializable]
    public class PersistentCallArguments
    {
        [SerializeField] Object m_ObjectArgument;
        [SerializeField] string m_ObjectArgumentAssemblyTypeName;
        [SerializeField] int m_IntArgument;
        [SerializeField] float m_FloatArgument;
        [SerializeField] string m_StringArgument;
        [SerializeField] bool m_BoolArgument;

        // Setting the object also records its type, or nothing for a null
        // or destroyed object.
        public Object objectArgument
        {
            get { return m_ObjectArgument; }
            set
            {
                m_ObjectArgument = value;
                m_ObjectArgumentAssemblyTypeName = value != null ? value.GetType().AssemblyQualifiedName : string.Empty;
            }
        }
        public string objectArgumentAssemblyTypeName
        {
            get { return m_ObjectArgumentAssemblyTypeName; }
            set { m_ObjectArgumentAssemblyTypeName = value; }
        }
        public int intArgument { get { return m_IntArgument; } set { m_IntArgument = value; } }
        public float floatArgument { get { return m_FloatArgument; } set { m_FloatArgument = value; } }
        public string stringArgument { get { return m_StringArgument; } set { m_StringArgument = value; } }
        public bool boolArgument { get { return m_BoolArgument; } set { m_BoolArgument = value; } }
    }

    // A listener stored with the event's owner: a target object, a method
    // name on it, how the method is bound and what it is passed.
    [Serializable]
    public class PersistentCall
    {
        [SerializeField] Object m_Target;
        [SerializeField] string m_MethodName;
        [SerializeField] PersistentCallMode m_Mode = PersistentCallMode.EventDefined;
        [SerializeField] PersistentCallArguments m_Arguments = new PersistentCallArguments();
        [SerializeField] PersistentCallState m_CallState = PersistentCallState.OnByDefault;

        public Object target { get { return m_Target; } }
        public string methodName { get { return m_MethodName; } }
        public PersistentCallMode mode { get { return m_Mode; } set { m_Mode = value; } }
        public PersistentCallArguments arguments { get { return m_Arguments; } }
        public PersistentCallState callState { get { return m_CallState; } set { m_CallState = value; } }

        public bool IsValid()
        {
            return target != null && !string.IsNullOrEmpty(methodName);
        }

        public BaseInvokableCall GetRuntimeCall(KavraEventBase theEvent)
        {
            if (m_CallState == PersistentCallState.Off || theEvent == null)
                return null;
            MethodInfo method = theEvent.FindMethod(this);
            if (method == null)
                return null;
            switch (m_Mode)
            {
            case PersistentCallMode.EventDefined:
                return theEvent.GetDelegate(target, method);
            case PersistentCallMode.Void:
                return new InvokableCall(target, method);
            case PersistentCallMode.Object:
                return GetObjectCall(target, method, m_Arguments);
            case PersistentCallMode.Int:
                return new PresetArgumentCall<int>(target, method, m_Arguments.intArgument);
            case PersistentCallMode.Float:
                return new PresetArgumentCall<float>(target, method, m_Arguments.floatArgument);
            case PersistentCallMode.String:
                return new PresetArgumentCall<string>(target, method, m_Arguments.stringArgument);
            case PersistentCallMode.Bool:
                return new PresetArgumentCall<bool>(target, method, m_Arguments.boolArgument);
            default:
                return null;
            }
        }

        // A preset call typed by the stored object type; an argument that is
        // destroyed or of another type is passed as null.
        public static BaseInvokableCall GetObjectCall(Object target, MethodInfo method, PersistentCallArguments arguments)
        {
            Type argumentType = LoadedTypes.ObjectArgumentType(arguments.objectArgumentAssemblyTypeName);
            Type callType = typeof(PresetArgumentCall<>).MakeGenericType(argumentType);
            ConstructorInfo constructor = callType.GetConstructor(new[] { typeof(Object), typeof(MethodInfo), argumentType });
            // A destroyed wrapper reaches the method as a real null.
            Object argument = arguments.objectArgument;
            if (!(argument != null && argumentType.IsAssignableFrom(argument.GetType())))
                argument = null;
            return constructor.Invoke(new object[] { target, method, argument }) as BaseInvokableCall;
        }

        public void RegisterPersistentListener(Object targetObj, string newMethodName)
        {
            m_Target = targetObj;
            m_MethodName = newMethodName;
        }

        public void UnregisterPersistentListener()
        {
            m_MethodName = string.Empty;
            m_Target = null;
        }
    }

    // The ordered persistent calls of one event.
    [Serializable]
    public class PersistentCallList
    {
        [SerializeField] List<PersistentCall> m_Calls = new List<PersistentCall>();

        public int Count { get { return m_Calls.Count; } }
        public List<PersistentCall> PersistentCalls { get { return m_Calls; } }
        public PersistentCall GetListener(int index) { return m_Calls[index]; }
        public IEnumerable<PersistentCall> GetListeners() { return m_Calls; }

        public void AddListener() { m_Calls.Add(new PersistentCall()); }
        public void AddListener(PersistentCall call) { m_Calls.Add(call); }
        public void RemoveListener(int index) { m_Calls.RemoveAt(index); }
        public void Clear() { m_Calls.Clear(); }

        public void RegisterEventPersistentListener(int index, Object targetObj, string methodName)
        {
            RegisterPersistentListener(index, targetObj, methodName).mode = PersistentCallMode.EventDefined;
        }
        public void RegisterVoidPersistentListener(int index, Object targetObj, string methodName)
        {
            RegisterPersistentListener(index, targetObj, methodName).mode = PersistentCallMode.Void;
        }
        public void RegisterObjectPersistentListener(int index, Object targetObj, Object argument, string methodName)
        {
            PersistentCall call = RegisterPersistentListener(index, targetObj, methodName);
            call.mode = PersistentCallMode.Object;
            call.arguments.objectArgument = argument;
        }
        public void RegisterIntPersistentListener(int index, Object targetObj, int argument, string methodName)
        {
            PersistentCall call = RegisterPersistentListener(index, targetObj, methodName);
            call.mode = PersistentCallMode.Int;
            call.arguments.intArgument = argument;
        }
        public void RegisterFloatPersistentListener(int index, Object targetObj, float argument, string methodName)
        {
            PersistentCall call = RegisterPersistentListener(index, targetObj, methodName);
            call.mode = PersistentCallMode.Float;
            call.arguments.floatArgument = argument;
        }
        public void RegisterStringPersistentListener(int index, Object targetObj, string argument, string methodName)
        {
            PersistentCall call = RegisterPersistentListener(index, targetObj, methodName);
            call.mode = PersistentCallMode.String;
            call.arguments.stringArgument = argument;
        }
        public void RegisterBoolPersistentListener(int index, Object targetObj, bool argument, string methodName)
        {
            PersistentCall call = RegisterPersistentListener(index, targetObj, methodName);
            call.mode = PersistentCallMode.Bool;
            call.arguments.boolArgument = argument;
        }

        PersistentCall RegisterPersistentListener(int index, Object targetObj, string methodName)
        {
            PersistentCall call = m_Calls[index];
            call.RegisterPersistentListener(targetObj, methodName);
            return call;
        }

        public void UnregisterPersistentListener(int index)
        {
            m_Calls[index].UnregisterPersistentListener();
        }

        public void RemoveListeners(Object target, string methodName)
        {
            List<PersistentCall> matching = new List<PersistentCall>();
            foreach (PersistentCall call in m_Calls)
            {
                if (call.target == target && string.Equals(call.methodName, methodName, StringComparison.Ordinal))
                    matching.Add(call);
            }
            m_Calls.RemoveAll(call => matching.Contains(call));
        }

        public void Initialize(InvokableCallSet invokableList, KavraEventBase theEvent)
        {
            foreach (PersistentCall call in m_Calls)
            {
                if (call == null || !call.IsValid())
                    continue;
                BaseInvokableCall runtimeCall = call.GetRuntimeCall(theEvent);
                if (runtimeCall != null)
                    invokableList.AddPersistentInvokableCall(runtimeCall);
            }
        }
    }
}

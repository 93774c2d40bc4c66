using System;
using System.Collections.Generic;
using System.Reflection;

namespace KavraEngine.Events
{
    // The listeners of one event: those built from its persistent calls and
    // those added by code. An invocation runs a snapshot of both, persistent
    // first, so listeners added or removed by a listener take effect from the
    // next invocation on.
    public class InvokableCallSet
    {
        readonly List<BaseInvokableCall> m_PersistentCalls = new List<BaseInvokableCall>();
        readonly List<BaseInvokableCall> m_RuntimeCalls = new List<BaseInvokableCall>();
        // One snapshot list per invocation in progress, reused: a nested
        // invocation or one that a listener's error ends never shares or
        // leaves behind a snapshot, and invoking allocates nothing once warm.
        readonly Stack<List<BaseInvokableCall>> m_SnapshotPool = new Stack<List<BaseInvokableCall>>();

        public int Count { get { return m_PersistentCalls.Count + m_RuntimeCalls.Count; } }

        public void AddPersistentInvokableCall(BaseInvokableCall call) { m_PersistentCalls.Add(call); }
        public void AddListener(BaseInvokableCall call) { m_RuntimeCalls.Add(call); }

        public void RemoveListener(object targetObj, MethodInfo method)
        {
            List<BaseInvokableCall> found = new List<BaseInvokableCall>();
            foreach (BaseInvokableCall call in m_RuntimeCalls)
            {
                if (call.Find(targetObj, method))
                    found.Add(call);
            }
            m_RuntimeCalls.RemoveAll(call => found.Contains(call));
        }

        public void Clear() { m_RuntimeCalls.Clear(); }
        public void ClearPersistent() { m_PersistentCalls.Clear(); }

        public void Invoke(object[] parameters)
        {
            List<BaseInvokableCall> executing =
                m_SnapshotPool.Count > 0 ? m_SnapshotPool.Pop() : new List<BaseInvokableCall>();
            try
            {
                for (int i = 0; i < m_PersistentCalls.Count; i++)
                    executing.Add(m_PersistentCalls[i]);
                for (int i = 0; i < m_RuntimeCalls.Count; i++)
                    executing.Add(m_RuntimeCalls[i]);
                for (int i = 0; i < executing.Count; i++)
                    executing[i].Invoke(parameters);
            }
            finally
            {
                executing.Clear();
                m_SnapshotPool.Push(executing);
            }
        }
    }

    // A serializable list of listeners: persistent calls stored with the
    // owner and resolved by reflection on first use, and runtime listeners.
    [Serializable]
    public abstract class KavraEventBase : ISerializationCallbackReceiver
    {
        InvokableCallSet m_Calls;
        [SerializeField] PersistentCallList m_PersistentCalls;
        [SerializeField] string m_TypeName;
        bool m_CallsDirty = true;
        int m_InvokeDepth;

        protected KavraEventBase()
        {
            m_CallsDirty = true;
            m_Calls = new InvokableCallSet();
            m_PersistentCalls = new PersistentCallList();
            m_TypeName = GetType().AssemblyQualifiedName;
        }

        public virtual void OnBeforeSerialize() {}

        public virtual void OnAfterDeserialize()
        {
            DirtyPersistentCalls();
            m_TypeName = GetType().AssemblyQualifiedName;
        }

        // The listener of a persistent call in the event's own form, and the
        // lookup of a method taking the event's arguments.
        protected internal abstract BaseInvokableCall GetDelegate(object target, MethodInfo theFunction);
        protected abstract MethodInfo FindMethod_Impl(string name, object targetObj);

        internal InvokableCallSet callSet { get { return m_Calls; } }
        internal PersistentCallList persistentCalls { get { return m_PersistentCalls; } }

        public int GetPersistentEventCount() { return m_PersistentCalls.Count; }

        public Object GetPersistentTarget(int index)
        {
            PersistentCall call = m_PersistentCalls.GetListener(index);
            return call != null ? call.target : null;
        }

        public string GetPersistentMethodName(int index)
        {
            PersistentCall call = m_PersistentCalls.GetListener(index);
            return call != null ? call.methodName : string.Empty;
        }

        public void SetPersistentListenerState(int index, PersistentCallState state)
        {
            PersistentCall call = m_PersistentCalls.GetListener(index);
            if (call != null)
                call.callState = state;
            DirtyPersistentCalls();
        }

        protected void AddListener(object targetObj, MethodInfo method)
        {
            m_Calls.AddListener(GetDelegate(targetObj, method));
        }

        internal void AddCall(BaseInvokableCall call) { m_Calls.AddListener(call); }

        protected void RemoveListener(object targetObj, MethodInfo method)
        {
            m_Calls.RemoveListener(targetObj, method);
        }

        // Runtime listeners only: persistent ones belong to the data.
        public void RemoveAllListeners() { m_Calls.Clear(); }

        protected bool isInvoking { get { return m_InvokeDepth > 0; } }

        protected void Invoke(object[] parameters)
        {
            RebuildPersistentCallsIfNeeded();
            ++m_InvokeDepth;
            try
            {
                m_Calls.Invoke(parameters);
            }
            finally
            {
                --m_InvokeDepth;
            }
        }

        void DirtyPersistentCalls()
        {
            m_Calls.ClearPersistent();
            m_CallsDirty = true;
        }

        void RebuildPersistentCallsIfNeeded()
        {
            if (!m_CallsDirty)
                return;
            m_PersistentCalls.Initialize(m_Calls, this);
            m_CallsDirty = false;
        }

        internal MethodInfo FindMethod(PersistentCall call)
        {
            Type argumentType = LoadedTypes.ObjectArgumentType(call.arguments.objectArgumentAssemblyTypeName);
            return FindMethod(call.methodName, call.target, call.mode, argumentType);
        }

        internal MethodInfo FindMethod(string name, object listener, PersistentCallMode mode, Type argumentType)
        {
            switch (mode)
            {
            case PersistentCallMode.EventDefined:
                return FindMethod_Impl(name, listener);
            case PersistentCallMode.Void:
                return GetValidMethodInfo(listener, name, new Type[0]);
            case PersistentCallMode.Object:
                return GetValidMethodInfo(listener, name, new[] { argumentType ?? typeof(Object) });
            case PersistentCallMode.Int:
                return GetValidMethodInfo(listener, name, new[] { typeof(int) });
            case PersistentCallMode.Float:
                return GetValidMethodInfo(listener, name, new[] { typeof(float) });
            case PersistentCallMode.String:
                return GetValidMethodInfo(listener, name, new[] { typeof(string) });
            case PersistentCallMode.Bool:
                return GetValidMethodInfo(listener, name, new[] { typeof(bool) });
            default:
                return null;
            }
        }

        public override string ToString()
        {
            return base.ToString() + " " + GetType().FullName;
        }

        // An instance method of the object's class or a base class taking
        // exactly these argument types. A parameter accepts an argument only
        // when a delegate of the argument types can bind to it: the same type,
        // or a reference type that the argument's reference type converts to.
        public static MethodInfo GetValidMethodInfo(object obj, string functionName, Type[] argumentTypes)
        {
            if (obj == null || functionName == null)
                return null;
            Type objectType = obj.GetType();
            while (objectType != typeof(object) && objectType != null)
            {
                MethodInfo method = objectType.GetMethod(functionName,
                    BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic, null, argumentTypes, null);
                if (method != null && ParametersAccept(method.GetParameters(), argumentTypes))
                    return method;
                objectType = objectType.BaseType;
            }
            return null;
        }

        static bool ParametersAccept(ParameterInfo[] parameters, Type[] argumentTypes)
        {
            if (parameters.Length != argumentTypes.Length)
                return false;
            for (int i = 0; i < parameters.Length; i++)
            {
                Type parameter = parameters[i].ParameterType;
                Type argument = argumentTypes[i];
                if (parameter == argument)
                    continue;
                if (parameter.IsPrimitive || argument.IsPrimitive || parameter.IsValueType || argument.IsValueType)
                    return false;
                if (!parameter.IsAssignableFrom(argument))
                    return false;
            }
            return true;
        }
    }

    [Serializable]
    public class KavraEvent : KavraEventBase
    {
        readonly object[] m_InvokeArray = new object[0];

        public KavraEvent() {}

        public void AddListener(EventAction call) { AddCall(new InvokableCall(call)); }
        public void RemoveListener(EventAction call) { RemoveListener(call.Target, call.Method); }

        protected override MethodInfo FindMethod_Impl(string name, object targetObj)
        {
            return GetValidMethodInfo(targetObj, name, new Type[0]);
        }

        protected internal override BaseInvokableCall GetDelegate(object target, MethodInfo theFunction)
        {
            return new InvokableCall(target, theFunction);
        }

        public void Invoke() { Invoke(m_InvokeArray); }
    }

    [Serializable]
    public class KavraEvent<T0> : KavraEventBase
    {
        readonly object[] m_InvokeArray = new object[1];

        public KavraEvent() {}

        public void AddListener(EventAction<T0> call) { AddCall(new InvokableCall<T0>(call)); }
        public void RemoveListener(EventAction<T0> call) { RemoveListener(call.Target, call.Method); }

        protected override MethodInfo FindMethod_Impl(string name, object targetObj)
        {
            return GetValidMethodInfo(targetObj, name, new[] { typeof(T0) });
        }

        protected internal override BaseInvokableCall GetDelegate(object target, MethodInfo theFunction)
        {
            return new InvokableCall<T0>(target, theFunction);
        }

        // A listener that invokes this event again gets arguments of its own;
        // the outer pass keeps reading the shared array.
        public void Invoke(T0 arg0)
        {
            object[] args = isInvoking ? new object[1] : m_InvokeArray;
            args[0] = arg0;
            Invoke(args);
        }
    }

    [Serializable]
    public class KavraEvent<T0, T1> : KavraEventBase
    {
        readonly object[] m_InvokeArray = new object[2];

        public KavraEvent() {}

        public void AddListener(EventAction<T0, T1> call) { AddCall(new InvokableCall<T0, T1>(call)); }
        public void RemoveListener(EventAction<T0, T1> call) { RemoveListener(call.Target, call.Method); }

        protected override MethodInfo FindMethod_Impl(string name, object targetObj)
        {
            return GetValidMethodInfo(targetObj, name, new[] { typeof(T0), typeof(T1) });
        }

        protected internal override BaseInvokableCall GetDelegate(object target, MethodInfo theFunction)
        {
            return new InvokableCall<T0, T1>(target, theFunction);
        }

        public void Invoke(T0 arg0, T1 arg1)
        {
            object[] args = isInvoking ? new object[2] : m_InvokeArray;
            args[0] = arg0;
            args[1] = arg1;
            Invoke(args);
        }
    }

    [Serializable]
    public class KavraEvent<T0, T1, T2> : KavraEventBase
    {
        readonly object[] m_InvokeArray = new object[3];

        public KavraEvent() {}

        public void AddListener(EventAction<T0, T1, T2> call) { AddCall(new InvokableCall<T0, T1, T2>(call)); }
        public void RemoveListener(EventAction<T0, T1, T2> call) { RemoveListener(call.Target, call.Method); }

        protected override MethodInfo FindMethod_Impl(string name, object targetObj)
        {
            return GetValidMethodInfo(targetObj, name, new[] { typeof(T0), typeof(T1), typeof(T2) });
        }

        protected internal override BaseInvokableCall GetDelegate(object target, MethodInfo theFunction)
        {
            return new InvokableCall<T0, T1, T2>(target, theFunction);
        }

        public void Invoke(T0 arg0, T1 arg1, T2 arg2)
        {
            object[] args = isInvoking ? new object[3] : m_InvokeArray;
            args[0] = arg0;
            args[1] = arg1;
            args[2] = arg2;
            Invoke(args);
        }
    }

    [Serializable]
    public class KavraEvent<T0, T1, T2, T3> : KavraEventBase
    {
        readonly object[] m_InvokeArray = new object[4];

        public KavraEvent() {}

        public void AddListener(EventAction<T0, T1, T2, T3> call) { AddCall(new InvokableCall<T0, T1, T2, T3>(call)); }
        public void RemoveListener(EventAction<T0, T1, T2, T3> call) { RemoveListener(call.Target, call.Method); }

        protected override MethodInfo FindMethod_Impl(string name, object targetObj)
        {
            return GetValidMethodInfo(targetObj, name, new[] { typeof(T0), typeof(T1), typeof(T2), typeof(T3) });
        }

        protected internal override BaseInvokableCall GetDelegate(object target, MethodInfo theFunction)
        {
            return new InvokableCall<T0, T1, T2, T3>(target, theFunction);
        }

        public void Invoke(T0 arg0, T1 arg1, T2 arg2, T3 arg3)
        {
            object[] args = isInvoking ? new object[4] : m_InvokeArray;
            args[0] = arg0;
            args[1] = arg1;
            args[2] = arg2;
            args[3] = arg3;
            Invoke(args);
        }
    }
}

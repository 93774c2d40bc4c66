using System;
using System.Reflection;

namespace KavraEngine.Events
{
    public delegate void EventAction();
    public delegate void EventAction<T0>(T0 arg0);
    public delegate void EventAction<T0, T1>(T0 arg0, T1 arg1);
    public delegate void EventAction<T0, T1, T2>(T0 arg0, T1 arg1, T2 arg2);
    public delegate void EventAction<T0, T1, T2, T3>(T0 arg0, T1 arg1, T2 arg2, T3 arg3);

    // One listener of an event in callable form: the event's arguments come
    // in as an object array, are checked, and reach the delegate typed.
    public abstract class BaseInvokableCall
    {
        protected BaseInvokableCall() {}

        protected BaseInvokableCall(object target, MethodInfo function)
        {
            if (target == null)
                throw new ArgumentNullException("target");
            if (function == null)
                throw new ArgumentNullException("function");
        }

        public abstract bool Find(object targetObj, MethodInfo method);
        public abstract void Invoke(object[] args);

        protected static void ThrowOnInvalidArg<T>(object arg)
        {
            if (arg != null && !(arg is T))
                throw new ArgumentException(string.Format("Passed argument is of the wrong type. Type: {0}, expected: {1}.",
                    arg.GetType(), typeof(T)));
        }

        // A listener on an instance whose target is gone is skipped. The test
        // is by reference: a destroyed engine object still receives the call.
        protected static bool AllowInvoke(Delegate @delegate)
        {
            if (@delegate == null)
                return false;
            if (@delegate.Method.IsStatic)
                return true;
            return @delegate.Target != null;
        }

        // The stored delegate's target and method, for Find.
        internal static bool Matches(Delegate @delegate, object targetObj, MethodInfo method)
        {
            return @delegate != null && ReferenceEquals(@delegate.Target, targetObj) && @delegate.Method.Equals(method);
        }

        internal static void CheckCount(object[] args, int count)
        {
            if (args == null || args.Length != count)
                throw new ArgumentException("Passed argument count does not match the listener's parameter count.");
        }
    }

    public class InvokableCall : BaseInvokableCall
    {
        EventAction Delegate;
        bool m_Allowed;

        // A delegate's target and method never change: whether it may be
        // called is settled when it is stored.
        void Store(EventAction stored)
        {
            Delegate = stored;
            m_Allowed = AllowInvoke(stored);
        }

        public InvokableCall(object target, MethodInfo theFunction) : base(target, theFunction)
        {
            Store((EventAction)System.Delegate.Combine(Delegate,
                System.Delegate.CreateDelegate(typeof(EventAction), target, theFunction)));
        }

        public InvokableCall(EventAction action)
        {
            Store((EventAction)System.Delegate.Combine(Delegate, action));
        }

        public event EventAction action
        {
            add { Store((EventAction)System.Delegate.Combine(Delegate, value)); }
            remove { Store((EventAction)System.Delegate.Remove(Delegate, value)); }
        }

        // The arguments are not looked at: a listener without parameters
        // hears every event.
        public override void Invoke(object[] args)
        {
            if (m_Allowed)
                Delegate();
        }

        public override bool Find(object targetObj, MethodInfo method) { return Matches(Delegate, targetObj, method); }
    }

    public class InvokableCall<T1> : BaseInvokableCall
    {
        EventAction<T1> Delegate;
        bool m_Allowed;

        void Store(EventAction<T1> stored)
        {
            Delegate = stored;
            m_Allowed = AllowInvoke(stored);
        }

        public InvokableCall(object target, MethodInfo theFunction) : base(target, theFunction)
        {
            Store((EventAction<T1>)System.Delegate.Combine(Delegate,
                System.Delegate.CreateDelegate(typeof(EventAction<T1>), target, theFunction)));
        }

        public InvokableCall(EventAction<T1> action)
        {
            Store((EventAction<T1>)System.Delegate.Combine(Delegate, action));
        }

        public event EventAction<T1> action
        {
            add { Store((EventAction<T1>)System.Delegate.Combine(Delegate, value)); }
            remove { Store((EventAction<T1>)System.Delegate.Remove(Delegate, value)); }
        }

        public override void Invoke(object[] args)
        {
            CheckCount(args, 1);
            ThrowOnInvalidArg<T1>(args[0]);
            if (m_Allowed)
                Delegate((T1)args[0]);
        }

        public override bool Find(object targetObj, MethodInfo method) { return Matches(Delegate, targetObj, method); }
    }

    public class InvokableCall<T1, T2> : BaseInvokableCall
    {
        EventAction<T1, T2> Delegate;
        bool m_Allowed;

        void Store(EventAction<T1, T2> stored)
        {
            Delegate = stored;
            m_Allowed = AllowInvoke(stored);
        }

        public InvokableCall(object target, MethodInfo theFunction) : base(target, theFunction)
        {
            Store((EventAction<T1, T2>)System.Delegate.Combine(Delegate,
                System.Delegate.CreateDelegate(typeof(EventAction<T1, T2>), target, theFunction)));
        }

        public InvokableCall(EventAction<T1, T2> action)
        {
            Store((EventAction<T1, T2>)System.Delegate.Combine(Delegate, action));
        }

        public event EventAction<T1, T2> action
        {
            add { Store((EventAction<T1, T2>)System.Delegate.Combine(Delegate, value)); }
            remove { Store((EventAction<T1, T2>)System.Delegate.Remove(Delegate, value)); }
        }

        public override void Invoke(object[] args)
        {
            CheckCount(args, 2);
            ThrowOnInvalidArg<T1>(args[0]);
            ThrowOnInvalidArg<T2>(args[1]);
            if (m_Allowed)
                Delegate((T1)args[0], (T2)args[1]);
        }

        public override bool Find(object targetObj, MethodInfo method) { return Matches(Delegate, targetObj, method); }
    }

    public class InvokableCall<T1, T2, T3> : BaseInvokableCall
    {
        EventAction<T1, T2, T3> Delegate;
        bool m_Allowed;

        void Store(EventAction<T1, T2, T3> stored)
        {
            Delegate = stored;
            m_Allowed = AllowInvoke(stored);
        }

        public InvokableCall(object target, MethodInfo theFunction) : base(target, theFunction)
        {
            Store((EventAction<T1, T2, T3>)System.Delegate.Combine(Delegate,
                System.Delegate.CreateDelegate(typeof(EventAction<T1, T2, T3>), target, theFunction)));
        }

        public InvokableCall(EventAction<T1, T2, T3> action)
        {
            Store((EventAction<T1, T2, T3>)System.Delegate.Combine(Delegate, action));
        }

        public event EventAction<T1, T2, T3> action
        {
            add { Store((EventAction<T1, T2, T3>)System.Delegate.Combine(Delegate, value)); }
            remove { Store((EventAction<T1, T2, T3>)System.Delegate.Remove(Delegate, value)); }
        }

        public override void Invoke(object[] args)
        {
            CheckCount(args, 3);
            ThrowOnInvalidArg<T1>(args[0]);
            ThrowOnInvalidArg<T2>(args[1]);
            ThrowOnInvalidArg<T3>(args[2]);
            if (m_Allowed)
                Delegate((T1)args[0], (T2)args[1], (T3)args[2]);
        }

        public override bool Find(object targetObj, MethodInfo method) { return Matches(Delegate, targetObj, method); }
    }

    public class InvokableCall<T1, T2, T3, T4> : BaseInvokableCall
    {
        EventAction<T1, T2, T3, T4> Delegate;
        bool m_Allowed;

        void Store(EventAction<T1, T2, T3, T4> stored)
        {
            Delegate = stored;
            m_Allowed = AllowInvoke(stored);
        }

        public InvokableCall(object target, MethodInfo theFunction) : base(target, theFunction)
        {
            Store((EventAction<T1, T2, T3, T4>)System.Delegate.Combine(Delegate,
                System.Delegate.CreateDelegate(typeof(EventAction<T1, T2, T3, T4>), target, theFunction)));
        }

        public InvokableCall(EventAction<T1, T2, T3, T4> action)
        {
            Store((EventAction<T1, T2, T3, T4>)System.Delegate.Combine(Delegate, action));
        }

        public event EventAction<T1, T2, T3, T4> action
        {
            add { Store((EventAction<T1, T2, T3, T4>)System.Delegate.Combine(Delegate, value)); }
            remove { Store((EventAction<T1, T2, T3, T4>)System.Delegate.Remove(Delegate, value)); }
        }

        public override void Invoke(object[] args)
        {
            CheckCount(args, 4);
            ThrowOnInvalidArg<T1>(args[0]);
            ThrowOnInvalidArg<T2>(args[1]);
            ThrowOnInvalidArg<T3>(args[2]);
            ThrowOnInvalidArg<T4>(args[3]);
            if (m_Allowed)
                Delegate((T1)args[0], (T2)args[1], (T3)args[2], (T4)args[3]);
        }

        public override bool Find(object targetObj, MethodInfo method) { return Matches(Delegate, targetObj, method); }
    }

    // A persistent listener with one stored argument: whatever the event
    // passes, the method receives the stored value.
    public class PresetArgumentCall<T> : InvokableCall<T>
    {
        readonly object[] m_Arg1 = new object[1];

        public PresetArgumentCall(Object target, MethodInfo theFunction, T argument)
            : base(target, theFunction)
        {
            m_Arg1[0] = argument;
        }

        public override void Invoke(object[] args)
        {
            base.Invoke(m_Arg1);
        }
    }
}

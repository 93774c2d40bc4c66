using System;
using System.Reflection;
using System.Reflection.Emit;

namespace KavraEngine
{
    // Per-frame messages (Update, LateUpdate, OnGUI, ...) called from native
    // code without the runtime's reflective invoke. One made method calls a
    // script method through its code address and hands back what it throws,
    // so the native side reports the exception as it reports any other. The
    // call is indirect, so the script method is never inlined and keeps its
    // own frame in stack traces; the made method has no declaring type and
    // does not show in them.
    internal static class ScriptDirectCalls
    {
        static Func<object, IntPtr, object> call;
        static DynamicMethod made;
        // The same for methods that answer a bool (a coroutine's MoveNext):
        // the answer goes through the third argument.
        static DynamicMethod madeBool;
        delegate object BoolCall(object self, IntPtr entry, ref bool answer);
        static BoolCall callBool;

        // The method's code address, or zero when it cannot be called
        // directly (static, with parameters, returning a value, of a struct).
        internal static IntPtr Prepare(MethodInfo method)
        {
            if (method == null || method.IsStatic || method.ReturnType != typeof(void) ||
                method.GetParameters().Length != 0 || method.DeclaringType == null ||
                method.DeclaringType.IsValueType || method.ContainsGenericParameters)
                return IntPtr.Zero;
            if (call == null)
                call = MakeCall();
            return method.MethodHandle.GetFunctionPointer();
        }

        // The code address of an instance method without parameters that
        // returns bool, or zero.
        internal static IntPtr PrepareBool(MethodInfo method)
        {
            if (method == null || method.IsStatic || method.ReturnType != typeof(bool) ||
                method.GetParameters().Length != 0 || method.DeclaringType == null ||
                method.DeclaringType.IsValueType || method.ContainsGenericParameters)
                return IntPtr.Zero;
            return method.MethodHandle.GetFunctionPointer();
        }

        // The handle of the made method for bool answers, or zero.
        internal static IntPtr CallBoolHandle()
        {
            if (madeBool == null)
            {
                madeBool = Make("DirectCallBool", typeof(bool));
                // Made into a delegate so the method is complete before its handle is handed out.
                callBool = (BoolCall)madeBool.CreateDelegate(typeof(BoolCall));
            }
            try
            {
                return madeBool.MethodHandle.Value;
            }
            catch (NotSupportedException)
            {
                return IntPtr.Zero;
            }
        }

        // The exception the call threw, or null.
        internal static object Call(object self, IntPtr entry)
        {
            return call(self, entry);
        }

        // The made method's own handle, for native code to call it without
        // going through Call; zero when the runtime does not expose it.
        internal static IntPtr CallHandle()
        {
            if (call == null)
                call = MakeCall();
            try
            {
                return made.MethodHandle.Value;
            }
            catch (NotSupportedException)
            {
                return IntPtr.Zero;
            }
        }

        static Func<object, IntPtr, object> MakeCall()
        {
            made = Make("DirectCall", typeof(void));
            return (Func<object, IntPtr, object>)made.CreateDelegate(typeof(Func<object, IntPtr, object>));
        }

        // (self, entry) -> thrown or null; for a bool method the answer is
        // stored through a third, by-reference argument.
        static DynamicMethod Make(string name, Type returns)
        {
            Type[] parameters = returns == typeof(void)
                ? new Type[] { typeof(object), typeof(IntPtr) }
                : new Type[] { typeof(object), typeof(IntPtr), returns.MakeByRefType() };
            DynamicMethod method = new DynamicMethod(name, typeof(object), parameters, typeof(ScriptDirectCalls).Module, true);
            ILGenerator il = method.GetILGenerator();
            LocalBuilder thrown = il.DeclareLocal(typeof(object));
            il.BeginExceptionBlock();
            if (returns != typeof(void))
                il.Emit(OpCodes.Ldarg_2);
            il.Emit(OpCodes.Ldarg_0);
            il.Emit(OpCodes.Ldarg_1);
            il.EmitCalli(OpCodes.Calli, CallingConventions.Standard | CallingConventions.HasThis, returns,
                         Type.EmptyTypes, null);
            if (returns != typeof(void))
                il.Emit(OpCodes.Stind_I1);
            il.BeginCatchBlock(typeof(object));
            il.Emit(OpCodes.Stloc, thrown);
            il.EndExceptionBlock();
            il.Emit(OpCodes.Ldloc, thrown);
            il.Emit(OpCodes.Ret);
            return method;
        }
    }
}

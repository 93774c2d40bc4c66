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
            made = new DynamicMethod("DirectCall", typeof(object), new Type[] { typeof(object), typeof(IntPtr) },
                                                   typeof(ScriptDirectCalls).Module, true);
            ILGenerator il = made.GetILGenerator();
            LocalBuilder thrown = il.DeclareLocal(typeof(object));
            il.BeginExceptionBlock();
            il.Emit(OpCodes.Ldarg_0);
            il.Emit(OpCodes.Ldarg_1);
            il.EmitCalli(OpCodes.Calli, CallingConventions.Standard | CallingConventions.HasThis, typeof(void),
                         Type.EmptyTypes, null);
            il.BeginCatchBlock(typeof(object));
            il.Emit(OpCodes.Stloc, thrown);
            il.EndExceptionBlock();
            il.Emit(OpCodes.Ldloc, thrown);
            il.Emit(OpCodes.Ret);
            return (Func<object, IntPtr, object>)made.CreateDelegate(typeof(Func<object, IntPtr, object>));
        }
    }
}

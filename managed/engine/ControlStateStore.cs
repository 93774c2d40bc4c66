using System;
using System.Collections.Generic;

namespace KavraEngine
{
    // Immediate-mode controls keep no objects between events; what must
    // outlive one call (a slider's drag, a text field's editor, a scroll
    // view's offset) lives here, one object per control id, for the run.
    public static class ControlStateStore
    {
        static readonly Dictionary<int, object> s_States;

        static ControlStateStore()
        {
            s_States = new Dictionary<int, object>();
        }

        // The object kept for the id when it is of exactly that type;
        // otherwise a new one of the type, kept from now on in its place.
        public static object GetStateObject(Type type, int controlId)
        {
            if (type == null)
                throw new ArgumentNullException("type");
            object found;
            if (s_States.TryGetValue(controlId, out found) && found != null && found.GetType() == type)
                return found;
            object made = Activator.CreateInstance(type);
            s_States[controlId] = made;
            return made;
        }

        // The object kept for the id when it is of the type or derives from
        // it; null otherwise, also for an id that has nothing kept.
        public static object QueryStateObject(Type type, int controlId)
        {
            if (type == null)
                throw new ArgumentNullException("type");
            object found;
            if (s_States.TryGetValue(controlId, out found) && type.IsInstanceOfType(found))
                return found;
            return null;
        }
    }

    // The local date and time that timed controls read (the scrollbar's
    // repeat, the slider's page steps). Tests stop it at a time of their own.
    public static class ClockSource
    {
        static bool s_Fixed;
        static DateTime s_FixedNow;

        public static DateTime now { get { return s_Fixed ? s_FixedNow : DateTime.Now; } }

        // Stops the clock at the time given; Release lets it run again.
        internal static void Hold(DateTime time)
        {
            s_FixedNow = time;
            s_Fixed = true;
        }

        internal static void Advance(TimeSpan span)
        {
            if (!s_Fixed)
                Hold(DateTime.Now);
            s_FixedNow = s_FixedNow + span;
        }

        internal static void Release() { s_Fixed = false; }
    }
}

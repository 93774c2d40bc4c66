using System;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    public enum EventType
    {
        MouseDown = 0,
        MouseUp = 1,
        MouseMove = 2,
        MouseDrag = 3,
        KeyDown = 4,
        KeyUp = 5,
        ScrollWheel = 6,
        Repaint = 7,
        Layout = 8,
        Ignore = 11,
        Used = 12,
        ValidateCommand = 13,
        ExecuteCommand = 14,
    }

    [Flags]
    public enum EventModifiers
    {
        None = 0,
        Shift = 1,
        Control = 2,
        Alt = 4,
        Command = 8,
        Numeric = 16,
        CapsLock = 32,
        FunctionKey = 64,
    }

    // One immediate-mode GUI event: a handle to a native event record. The
    // GUI sends every OnGUI call's event through the master event, which
    // current stands for unless a script set another.
    public sealed class Event
    {
        internal IntPtr m_Ptr;
        // Records made by Init or InitCopy are ours to free.
        bool m_OwnsRecord;

        static Event s_Current;
        static Event s_MasterEvent;

        public Event() { Init(); m_OwnsRecord = true; }
        public Event(Event other)
        {
            if (other == null)
                throw new ArgumentException("Event to copy from is null.");
            InitCopy(other);
            m_OwnsRecord = true;
        }
        internal Event(IntPtr record) { InitPtr(record); }
        ~Event() { if (m_OwnsRecord) Cleanup(); }

        public static Event current
        {
            get { return s_Current; }
            set
            {
                if (value == null)
                {
                    Internal_MakeMasterEventCurrent();
                    return;
                }
                s_Current = value;
                Internal_SetNativeEvent(value.m_Ptr);
            }
        }

        static void Internal_MakeMasterEventCurrent()
        {
            if (s_MasterEvent == null)
                s_MasterEvent = new Event();
            s_Current = s_MasterEvent;
            Internal_SetNativeEvent(s_MasterEvent.m_Ptr);
        }

        public Vector2 mousePosition
        {
            get { Vector2 value; Internal_GetMousePosition(out value); return value; }
            set { INTERNAL_CALL_Internal_SetMousePosition(this, ref value); }
        }
        public Vector2 delta
        {
            get { Vector2 value; Internal_GetMouseDelta(out value); return value; }
            set { INTERNAL_CALL_Internal_SetMouseDelta(this, ref value); }
        }
        public bool shiftHeld { get { return Has(EventModifiers.Shift); } set { Set(EventModifiers.Shift, value); } }
        public bool controlHeld { get { return Has(EventModifiers.Control); } set { Set(EventModifiers.Control, value); } }
        public bool altHeld { get { return Has(EventModifiers.Alt); } set { Set(EventModifiers.Alt, value); } }
        public bool commandHeld { get { return Has(EventModifiers.Command); } set { Set(EventModifiers.Command, value); } }
        public bool keypadKey { get { return Has(EventModifiers.Numeric); } set { Set(EventModifiers.Numeric, value); } }
        public bool capsLockOn { get { return Has(EventModifiers.CapsLock); } set { Set(EventModifiers.CapsLock, value); } }
        public bool functionKeyFlag { get { return Has(EventModifiers.FunctionKey); } }
        public bool shift { get { return shiftHeld; } set { shiftHeld = value; } }

        bool Has(EventModifiers bit) { return (modifiers & bit) != 0; }
        void Set(EventModifiers bit, bool on) { modifiers = on ? modifiers | bit : modifiers & ~bit; }

        public bool IsKeyEvent
        {
            get { EventType t = type; return t == EventType.KeyDown || t == EventType.KeyUp; }
        }
        public bool IsPointerEvent
        {
            get { EventType t = type; return t == EventType.MouseDown || t == EventType.MouseUp || t == EventType.MouseMove || t == EventType.MouseDrag; }
        }
        public bool isMouse { get { return IsPointerEvent; } }

        // Events carry no ray on this platform: a fixed one, whatever the event.
        public Ray pointerRay
        {
            get { return new Ray(new Vector3(0f, 1f, 0f), new Vector3(0f, 1f, 0f)); }
            set {}
        }

        // A key-down event from a description such as "#a" (shift+A), "^[enter]"
        // or "f5": prefixes & alt, ^ control, % command, # shift, then a key
        // name, one character or a KeyCode name.
        public static Event FromKeyDescription(string description)
        {
            Event e = new Event();
            e.type = EventType.KeyDown;
            if (string.IsNullOrEmpty(description))
                return e;
            int start = 0;
            EventModifiers prefixes = EventModifiers.None;
            for (; start < description.Length; start++)
            {
                char c = description[start];
                if (c == '&') prefixes |= EventModifiers.Alt;
                else if (c == '^') prefixes |= EventModifiers.Control;
                else if (c == '%') prefixes |= EventModifiers.Command;
                else if (c == '#') prefixes |= EventModifiers.Shift;
                else break;
            }
            e.modifiers = prefixes;
            string rest = description.Substring(start).ToLowerInvariant();
            int entry;
            if (KeyNames().TryGetValue(rest, out entry))
            {
                ApplyKeyName(e, entry);
                return e;
            }
            if (rest.Length == 1)
            {
                e.character = rest[0];
                e.keyCode = (KeyCode)rest[0];
                if (prefixes != EventModifiers.None)
                    e.character = '\0';
                return e;
            }
            foreach (KeyCode code in Enum.GetValues(typeof(KeyCode)))
                if (string.Equals(code.ToString(), rest, StringComparison.OrdinalIgnoreCase))
                {
                    e.keyCode = code;
                    return e;
                }
            Debug.LogError("Unknown key name '" + rest + "' in a key description.");
            return e;
        }

        static System.Collections.Generic.Dictionary<string, int> s_KeyNames;

        // Entry numbers: keypad 0-9, period, divide, minus, plus, equals (two
        // names), enter; the arrows; insert .. delete; tab; F1-F15; escape,
        // return, space.
        static readonly string[] kKeyNames = {
            "[0]", "[1]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]", "[8]", "[9]",
            "[.]", "[/]", "[-]", "[+]", "[=]", "[equals]", "[enter]",
            "up", "down", "left", "right",
            "insert", "home", "end", "pgdown", "page up", "pgup", "page down", "backspace", "delete",
            "tab",
            "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12", "f13", "f14", "f15",
            "[esc]", "return", "space",
        };
        // Key codes of entries 17 to 29: arrows, then insert .. delete.
        static readonly int[] kNavigationCodes = { 273, 274, 276, 275, 277, 278, 279, 281, 280, 280, 281, 8, 127 };

        static System.Collections.Generic.Dictionary<string, int> KeyNames()
        {
            if (s_KeyNames == null)
            {
                System.Collections.Generic.Dictionary<string, int> names = new System.Collections.Generic.Dictionary<string, int>(49);
                for (int i = 0; i < kKeyNames.Length; i++)
                    names[kKeyNames[i]] = i;
                s_KeyNames = names;
            }
            return s_KeyNames;
        }

        static void ApplyKeyName(Event e, int entry)
        {
            if (entry <= 9)
            {
                e.character = (char)('0' + entry);
                e.keyCode = (KeyCode)(256 + entry);
            }
            else if (entry <= 16)
            {
                string characters = "./-+==\n";
                int[] codes = { 266, 267, 269, 270, 272, 272, 271 };
                e.character = characters[entry - 10];
                e.keyCode = (KeyCode)codes[entry - 10];
            }
            else if (entry <= 29)
            {
                e.keyCode = (KeyCode)kNavigationCodes[entry - 17];
                e.modifiers |= EventModifiers.FunctionKey;
            }
            else if (entry == 30)
                e.keyCode = KeyCode.Tab;
            else if (entry <= 45)
            {
                e.keyCode = (KeyCode)(282 + entry - 31);
                e.modifiers |= EventModifiers.FunctionKey;
            }
            else if (entry == 46)
                e.keyCode = KeyCode.Escape;
            else
            {
                e.character = entry == 47 ? '\n' : ' ';
                e.keyCode = entry == 47 ? KeyCode.Return : KeyCode.Space;
                e.modifiers &= ~EventModifiers.FunctionKey;
            }
        }

        // Key events match on key code and modifiers, pointer events on the
        // position; no other kind of event equals another.
        public override bool Equals(object obj)
        {
            if (obj == null)
                return false;
            if (ReferenceEquals(this, obj))
                return true;
            if (obj.GetType() != GetType())
                return false;
            Event other = (Event)obj;
            if (type != other.type || modifiers != other.modifiers)
                return false;
            if (IsKeyEvent)
                return keyCode == other.keyCode;
            if (IsPointerEvent)
                return mousePosition == other.mousePosition;
            return false;
        }

        public override int GetHashCode() { return Hash(); }

        public int Hash()
        {
            int h = 1;
            if (IsKeyEvent)
                h = (ushort)keyCode;
            if (IsPointerEvent)
                h = mousePosition.GetHashCode();
            return (h * 37) | (int)modifiers;
        }

        public override string ToString() { return Describe(); }

        public string Describe()
        {
            EventType t = type;
            if (IsKeyEvent)
            {
                if (character != '\0')
                    return "Event:" + t + "   Character:" + (int)character + "   Modifiers:" + modifiers + "   KeyCode:" + keyCode;
                return "Event:" + t + "   Modifiers:" + modifiers + "   KeyCode:" + keyCode;
            }
            if (IsPointerEvent)
                return "Event:" + t + "   Position:" + mousePosition + " Modifiers:" + modifiers;
            if (t == EventType.ValidateCommand || t == EventType.ExecuteCommand)
                return "Event:" + t + "  \"" + commandName + "\"";
            return t.ToString();
        }

        public extern EventType rawType { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern EventType type
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern EventType GetTypeForControl(int controlID);
        public extern int button
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern EventModifiers modifiers
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float pressure
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern int clickCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern char character
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern string commandName
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern KeyCode keyCode
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Use();
        // Takes the oldest queued event into outEvent; false when none is left.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool PopEvent(Event outEvent);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetEventCount();

        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Cleanup();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitCopy(Event other);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitPtr(IntPtr record);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_GetMousePosition(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_GetMouseDelta(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_SetMousePosition(Event self, ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_SetMouseDelta(Event self, ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetNativeEvent(IntPtr record);
    }
}

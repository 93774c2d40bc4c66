using System.Collections.Generic;

namespace KavraEngine
{
    // Keyboard editing: one table, built on the first key event any editor
    // handles, from key descriptions (Event.FromKeyDescription) to editing
    // operations. Which keys run what depends on the platform family.
    public partial class TextEditor
    {
        public enum TextEditOp
        {
            MoveLeft = 0,
            MoveRight = 1,
            MoveUp = 2,
            MoveDown = 3,
            MoveLineStart = 4,
            MoveLineEnd = 5,
            MoveTextStart = 6,
            MoveTextEnd = 7,
            MovePageUp = 8,
            MovePageDown = 9,
            MoveGraphicalLineStart = 10,
            MoveGraphicalLineEnd = 11,
            MoveWordLeft = 12,
            MoveWordRight = 13,
            MoveParagraphForward = 14,
            MoveParagraphBackward = 15,
            MoveToStartOfNextWord = 16,
            MoveToEndOfPreviousWord = 17,
            SelectLeft = 18,
            SelectRight = 19,
            SelectUp = 20,
            SelectDown = 21,
            SelectTextStart = 22,
            SelectTextEnd = 23,
            SelectPageUp = 24,
            SelectPageDown = 25,
            ExpandSelectGraphicalLineStart = 26,
            ExpandSelectGraphicalLineEnd = 27,
            SelectGraphicalLineStart = 28,
            SelectGraphicalLineEnd = 29,
            SelectWordLeft = 30,
            SelectWordRight = 31,
            SelectToEndOfPreviousWord = 32,
            SelectToStartOfNextWord = 33,
            SelectParagraphBackward = 34,
            SelectParagraphForward = 35,
            Delete = 36,
            Backspace = 37,
            DeleteWordBack = 38,
            DeleteWordForward = 39,
            DeleteLineBack = 40,
            Cut = 41,
            Copy = 42,
            Paste = 43,
            SelectAll = 44,
            SelectNone = 45,
        }

        internal struct KeyBinding
        {
            public readonly string key;
            public readonly TextEditOp op;
            public KeyBinding(string key, TextEditOp op) { this.key = key; this.op = op; }
        }

        static KeyBinding Bind(string key, TextEditOp op) { return new KeyBinding(key, op); }

        // Every platform.
        internal static readonly KeyBinding[] kCommonKeys = {
            Bind("left", TextEditOp.MoveLeft),
            Bind("right", TextEditOp.MoveRight),
            Bind("up", TextEditOp.MoveUp),
            Bind("down", TextEditOp.MoveDown),
            Bind("#left", TextEditOp.SelectLeft),
            Bind("#right", TextEditOp.SelectRight),
            Bind("#up", TextEditOp.SelectUp),
            Bind("#down", TextEditOp.SelectDown),
            Bind("delete", TextEditOp.Delete),
            Bind("backspace", TextEditOp.Backspace),
            Bind("#backspace", TextEditOp.Backspace),
        };

        // Platforms with a command key: command moves by lines and the whole
        // text, alt by words and paragraphs, control follows the emacs keys.
        internal static readonly KeyBinding[] kCommandKeyPlatformKeys = {
            Bind("%left", TextEditOp.MoveGraphicalLineStart),
            Bind("%right", TextEditOp.MoveGraphicalLineEnd),
            Bind("&left", TextEditOp.MoveWordLeft),
            Bind("&right", TextEditOp.MoveWordRight),
            Bind("&up", TextEditOp.MoveParagraphBackward),
            Bind("&down", TextEditOp.MoveParagraphForward),
            Bind("^left", TextEditOp.MoveGraphicalLineStart),
            Bind("^right", TextEditOp.MoveGraphicalLineEnd),
            Bind("^up", TextEditOp.MoveTextStart),
            Bind("^down", TextEditOp.MoveTextEnd),
            Bind("#home", TextEditOp.SelectTextStart),
            Bind("#end", TextEditOp.SelectTextEnd),
            Bind("#^left", TextEditOp.ExpandSelectGraphicalLineStart),
            Bind("#^right", TextEditOp.ExpandSelectGraphicalLineEnd),
            Bind("#^up", TextEditOp.SelectParagraphBackward),
            Bind("#^down", TextEditOp.SelectParagraphForward),
            Bind("#&left", TextEditOp.SelectWordLeft),
            Bind("#&right", TextEditOp.SelectWordRight),
            Bind("#&up", TextEditOp.SelectParagraphBackward),
            Bind("#&down", TextEditOp.SelectParagraphForward),
            Bind("#%left", TextEditOp.ExpandSelectGraphicalLineStart),
            Bind("#%right", TextEditOp.ExpandSelectGraphicalLineEnd),
            Bind("#%up", TextEditOp.SelectTextStart),
            Bind("#%down", TextEditOp.SelectTextEnd),
            Bind("%a", TextEditOp.SelectAll),
            Bind("%x", TextEditOp.Cut),
            Bind("%c", TextEditOp.Copy),
            Bind("%v", TextEditOp.Paste),
            Bind("^d", TextEditOp.Delete),
            Bind("^h", TextEditOp.Backspace),
            Bind("^b", TextEditOp.MoveLeft),
            Bind("^f", TextEditOp.MoveRight),
            Bind("^a", TextEditOp.MoveLineStart),
            Bind("^e", TextEditOp.MoveLineEnd),
            Bind("&delete", TextEditOp.DeleteWordForward),
            Bind("&backspace", TextEditOp.DeleteWordBack),
            Bind("%backspace", TextEditOp.DeleteLineBack),
        };

        // Every other platform, this player among them: control moves by
        // words and paragraphs, home and end by lines.
        internal static readonly KeyBinding[] kOtherPlatformKeys = {
            Bind("home", TextEditOp.MoveGraphicalLineStart),
            Bind("end", TextEditOp.MoveGraphicalLineEnd),
            Bind("^left", TextEditOp.MoveWordLeft),
            Bind("^right", TextEditOp.MoveWordRight),
            Bind("^up", TextEditOp.MoveParagraphBackward),
            Bind("^down", TextEditOp.MoveParagraphForward),
            Bind("%left", TextEditOp.MoveToEndOfPreviousWord),
            Bind("%right", TextEditOp.MoveToStartOfNextWord),
            Bind("%up", TextEditOp.MoveParagraphBackward),
            Bind("%down", TextEditOp.MoveParagraphForward),
            Bind("#^left", TextEditOp.SelectToEndOfPreviousWord),
            Bind("#^right", TextEditOp.SelectToStartOfNextWord),
            Bind("#^up", TextEditOp.SelectParagraphBackward),
            Bind("#^down", TextEditOp.SelectParagraphForward),
            Bind("#home", TextEditOp.SelectGraphicalLineStart),
            Bind("#end", TextEditOp.SelectGraphicalLineEnd),
            Bind("^delete", TextEditOp.DeleteWordForward),
            Bind("^backspace", TextEditOp.DeleteWordBack),
            Bind("%backspace", TextEditOp.DeleteLineBack),
            Bind("^a", TextEditOp.SelectAll),
            Bind("^x", TextEditOp.Cut),
            Bind("^c", TextEditOp.Copy),
            Bind("^v", TextEditOp.Paste),
            Bind("#delete", TextEditOp.Cut),
            Bind("^insert", TextEditOp.Copy),
            Bind("#insert", TextEditOp.Paste),
        };

        static Dictionary<Event, TextEditOp> s_Keyactions;

        internal static Dictionary<Event, TextEditOp> keyActions { get { return s_Keyactions; } }

        // Platform codes of the command-key family.
        internal static bool UsesCommandKeyBindings(int platform)
        {
            return platform == 0 || platform == 1 || platform == 3 || platform == 4;
        }

        internal static void MapKey(string key, TextEditOp action) { s_Keyactions[Event.FromKeyDescription(key)] = action; }

        internal static void InitKeyActions()
        {
            if (s_Keyactions != null)
                return;
            s_Keyactions = new Dictionary<Event, TextEditOp>();
            foreach (KeyBinding binding in kCommonKeys)
                MapKey(binding.key, binding.op);
            KeyBinding[] family = UsesCommandKeyBindings((int)Application.platform) ? kCommandKeyPlatformKeys : kOtherPlatformKeys;
            foreach (KeyBinding binding in family)
                MapKey(binding.key, binding.op);
        }

        // Runs the key's operation when it has one. The caps-lock bit takes no
        // part in the lookup; the event keeps its modifiers either way. A bound
        // key counts as handled whether or not the text changed.
        public bool HandleKeyEvent(Event e)
        {
            InitKeyActions();
            EventModifiers saved = e.modifiers;
            TextEditOp op;
            try
            {
                e.modifiers = saved & ~EventModifiers.CapsLock;
                if (!s_Keyactions.TryGetValue(e, out op))
                    return false;
                PerformOperation(op);
            }
            finally
            {
                e.modifiers = saved;
            }
            UpdateScrollOffset();
            return true;
        }

        // Runs one operation; true when it changed the text.
        public bool PerformOperation(TextEditOp operation)
        {
            switch (operation)
            {
                case TextEditOp.MoveLeft: MoveLeft(); break;
                case TextEditOp.MoveRight: MoveRight(); break;
                case TextEditOp.MoveUp: MoveUp(); break;
                case TextEditOp.MoveDown: MoveDown(); break;
                case TextEditOp.MoveLineStart: MoveLineStart(); break;
                case TextEditOp.MoveLineEnd: MoveLineEnd(); break;
                case TextEditOp.MoveTextStart: MoveTextStart(); break;
                case TextEditOp.MoveTextEnd: MoveTextEnd(); break;
                case TextEditOp.MoveGraphicalLineStart: MoveGraphicalLineStart(); break;
                case TextEditOp.MoveGraphicalLineEnd: MoveGraphicalLineEnd(); break;
                case TextEditOp.MoveWordLeft: MoveWordLeft(); break;
                case TextEditOp.MoveWordRight: MoveWordRight(); break;
                case TextEditOp.MoveParagraphForward: MoveParagraphForward(); break;
                case TextEditOp.MoveParagraphBackward: MoveParagraphBackward(); break;
                case TextEditOp.MoveToStartOfNextWord: MoveToStartOfNextWord(); break;
                case TextEditOp.MoveToEndOfPreviousWord: MoveToEndOfPreviousWord(); break;
                case TextEditOp.SelectLeft: SelectLeft(); break;
                case TextEditOp.SelectRight: SelectRight(); break;
                case TextEditOp.SelectUp: SelectUp(); break;
                case TextEditOp.SelectDown: SelectDown(); break;
                case TextEditOp.SelectTextStart: SelectTextStart(); break;
                case TextEditOp.SelectTextEnd: SelectTextEnd(); break;
                case TextEditOp.ExpandSelectGraphicalLineStart: ExpandSelectGraphicalLineStart(); break;
                case TextEditOp.ExpandSelectGraphicalLineEnd: ExpandSelectGraphicalLineEnd(); break;
                case TextEditOp.SelectGraphicalLineStart: SelectGraphicalLineStart(); break;
                case TextEditOp.SelectGraphicalLineEnd: SelectGraphicalLineEnd(); break;
                case TextEditOp.SelectWordLeft: SelectWordLeft(); break;
                case TextEditOp.SelectWordRight: SelectWordRight(); break;
                case TextEditOp.SelectToEndOfPreviousWord: SelectToEndOfPreviousWord(); break;
                case TextEditOp.SelectToStartOfNextWord: SelectToStartOfNextWord(); break;
                case TextEditOp.SelectParagraphBackward: SelectParagraphBackward(); break;
                case TextEditOp.SelectParagraphForward: SelectParagraphForward(); break;
                case TextEditOp.Delete: return Delete();
                case TextEditOp.Backspace: return Backspace();
                case TextEditOp.DeleteWordBack: return DeleteWordBack();
                case TextEditOp.DeleteWordForward: return DeleteWordForward();
                case TextEditOp.DeleteLineBack: return DeleteLineBack();
                case TextEditOp.Cut: return Cut();
                case TextEditOp.Copy: Copy(); break;
                case TextEditOp.Paste: return Paste();
                case TextEditOp.SelectAll: SelectAll(); break;
                case TextEditOp.SelectNone: SelectNone(); break;
                default:
                    Debug.Log("The text editor has no implementation of the operation " + operation);
                    break;
            }
            return false;
        }
    }
}

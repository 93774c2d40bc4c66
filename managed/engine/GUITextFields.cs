using System;
using System.Runtime.CompilerServices;

[assembly: InternalsVisibleTo("managed_text_field_tests")]

namespace KavraEngine
{
    // Text fields, text areas and password fields on a touch screen: a tap
    // opens the on-screen keyboard with the field's text, each repaint while
    // it is open copies its text back, and finishing it marks the GUI
    // changed. Keys typed into the GUI do not edit these fields.
    public partial class GUI
    {
        public static string TextField(Rect position, string text) { return TextField(position, text, -1, skin.textField); }
        public static string TextField(Rect position, string text, int maxLength) { return TextField(position, text, maxLength, skin.textField); }
        public static string TextField(Rect position, string text, GUIStyle style) { return TextField(position, text, -1, style); }
        public static string TextField(Rect position, string text, int maxLength, GUIStyle style)
        {
            return EditText(position, text, false, maxLength, style);
        }

        public static string TextArea(Rect position, string text) { return TextArea(position, text, -1, skin.textArea); }
        public static string TextArea(Rect position, string text, int maxLength) { return TextArea(position, text, maxLength, skin.textArea); }
        public static string TextArea(Rect position, string text, GUIStyle style) { return TextArea(position, text, -1, style); }
        public static string TextArea(Rect position, string text, int maxLength, GUIStyle style)
        {
            return EditText(position, text, true, maxLength, style);
        }

        static string EditText(Rect position, string text, bool multiline, int maxLength, GUIStyle style)
        {
            GUIContent content = GUIContent.ScratchText(text);
            int id = GUIUtility.GetControlID(FocusType.Keyboard, position);
            DoTextField(position, id, content, multiline, maxLength, style, null, '\0');
            return content.text;
        }

        // A field for a content's text and image, one line.
        public static string ContentTextField(Rect position, GUIContent content, int maxLength, GUIStyle style)
        {
            GUIContent shown = GUIContent.ScratchTextIcon(content.text, content.image);
            int id = GUIUtility.GetControlID(FocusType.Keyboard, position);
            DoTextField(position, id, shown, false, maxLength, style, null, '\0');
            return shown.text;
        }

        public static string PasswordField(Rect position, string password, char maskChar)
        {
            return PasswordField(position, password, maskChar, -1, skin.textField);
        }
        public static string PasswordField(Rect position, string password, char maskChar, int maxLength)
        {
            return PasswordField(position, password, maskChar, maxLength, skin.textField);
        }
        public static string PasswordField(Rect position, string password, char maskChar, GUIStyle style)
        {
            return PasswordField(position, password, maskChar, -1, style);
        }

        // The password the caller gave, the very same object, until the
        // keyboard finishes in this call's repaint; then what was typed.
        // GUI.changed stays set when it was set before.
        public static string PasswordField(Rect position, string password, char maskChar, int maxLength, GUIStyle style)
        {
            GUIContent content = GUIContent.ScratchText(MaskedText(password, maskChar));
            bool changedBefore = changed;
            changed = false;
            int id = GUIUtility.GetControlID(FocusType.Keyboard);
            DoTextField(position, id, content, false, maxLength, style, password, maskChar);
            string result = changed ? content.text : password;
            changed = changed || changedBefore;
            return result;
        }

        // The mask repeated once per character where the password is seen
        // (repaint) or could be hit (mouse down); the password elsewhere.
        internal static string MaskedText(string password, char maskChar)
        {
            EventType type = Event.current.type;
            if (type == EventType.Repaint || type == EventType.MouseDown)
                return new string(maskChar, password.Length);
            return password;
        }

        // A null text raises here, before anything else is done.
        static void CutToMaxLength(GUIContent content, int maxLength)
        {
            if (content.text.Length > maxLength && maxLength >= 0)
                content.text = content.text.Substring(0, maxLength);
        }

        internal static void DoTextField(Rect position, int id, GUIContent content, bool multiline, int maxLength, GUIStyle style,
                                         string secureText, char maskChar)
        {
            CutToMaxLength(content, maxLength);
            GUIUtility.RequireGuiPass();
            TextEditor editor = TextFieldEditor(id);
            editor.content.text = content.text;
            editor.SaveBackup();
            editor.position = position;
            editor.style = style;
            editor.multiline = multiline;
            editor.controlID = id;
            editor.ClampPos();
            if (GUIUtility.keyboardControl == id && Event.current.type != EventType.Layout)
                editor.UpdateScrollOffsetIfNeeded();
            HandleTouchTextField(position, id, content, multiline, maxLength, style, secureText, maskChar, editor);
        }

        // The one place the fields reach the control state store.
        static TextEditor TextFieldEditor(int id) { return (TextEditor)GUIUtility.StateObjectFor(typeof(TextEditor), id); }

        internal static void HandleTouchTextField(Rect position, int id, GUIContent content, bool multiline, int maxLength,
                                                  GUIStyle style, string secureText, char maskChar, TextEditor editor)
        {
            Event e = Event.current;
            switch (e.type)
            {
                case EventType.MouseDown:
                    if (!position.Contains(e.mousePosition))
                        return;
                    GUIUtility.hotControl = id;
                    if (TouchTextFieldId != -1 && TouchTextFieldId != id)
                    {
                        // Only the link goes; the keyboard now serves this field.
                        // The id may belong to another kind of control by now:
                        // its state is left alone then.
                        TextEditor previous = GUIUtility.FindStateObject(typeof(TextEditor), TouchTextFieldId) as TextEditor;
                        if (previous != null)
                            previous.keyboardOnScreen = null;
                    }
                    TouchTextFieldId = id;
                    if (GUIUtility.keyboardControl != id)
                        GUIUtility.keyboardControl = id;
                    editor.keyboardOnScreen = TouchScreenKeyboard.Present(secureText ?? content.text, TouchScreenKeyboardType.Default, true,
                                                                          multiline, secureText != null);
                    e.Use();
                    break;
                case EventType.Repaint:
                    TouchScreenKeyboard keyboard = editor.keyboardOnScreen;
                    if (keyboard != null)
                    {
                        content.text = keyboard.text;
                        CutToMaxLength(content, maxLength);
                        if (keyboard.done)
                        {
                            editor.keyboardOnScreen = null;
                            changed = true;
                        }
                    }
                    // A password shows as many marks as it has characters now,
                    // the keyboard's text while it is open.
                    string kept = content.text;
                    if (secureText != null)
                        content.text = MaskedText(kept, maskChar);
                    try
                    {
                        style.Draw(position, content, id, false);
                    }
                    finally
                    {
                        content.text = kept;
                    }
                    break;
            }
        }
    }
}

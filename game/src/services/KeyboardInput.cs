// The game's text entry through the engine's on-screen keyboard: opens it,
// services it once a frame and hands the finished text to its receiver. In
// portrait the game always keeps a keyboard up.
using KavraEngine;

public static class KeyboardInput
{
    public const int ModeText = 0;
    public const int ModeNumeric = 1;
    public const int ModePassword = 2;

    public static TouchScreenKeyboard keyboard;
    public static TextReceiver receiver;
    // The mode of the last keyboard opened, which new text fields take; a
    // password's mode is that field's own and is never passed on (the chat
    // line made after a login would mask and filter what is typed).
    public static int mode;
    // While set, the canvas follows the keyboard's visibility.
    public static bool tracking;
    public static bool hideInputLine;

    public static TouchScreenKeyboardType TypeFor(int mode)
    {
        return mode == ModeNumeric ? TouchScreenKeyboardType.NumberPad : TouchScreenKeyboardType.ASCIICapable;
    }

    // The placeholder is logged, never the text: a password is typed here.
    public static void Open(string placeholder, int mode, string text, TextReceiver receiver, bool hideInput)
    {
        RuntimeUtil.Log("KeyboardInput: open " + placeholder);
        KeyboardInput.receiver = receiver;
        if (mode != ModePassword)
            KeyboardInput.mode = mode;
        hideInputLine = hideInput;
        TouchScreenKeyboard.hideInput = receiver != null ? hideInput : true;
        RuntimeUtil.Log("KeyboardInput: initial text of " + (text == null ? 0 : text.Length) + " characters");
        keyboard = TouchScreenKeyboard.Present(text ?? "", TypeFor(mode), false, false, mode == ModePassword, false,
                                               placeholder ?? "");
        tracking = true;
    }

    public static void Poll()
    {
        TouchScreenKeyboard open = keyboard;
        if (open == null)
            return;
        string typed = open.text;
        if (GameCanvas.currentScreen != ChatLogView.Existing() && !TextInputScreen.active &&
            GameCanvas.HudButtonCVisible() && !string.IsNullOrEmpty(typed))
            TextInputScreen.GetInstance().StartEditing(typed);
        bool portrait = Screen.orientation == ScreenOrientation.Portrait;
        if (open.done)
        {
            TextReceiver target = receiver;
            receiver = null;
            if (target != null)
                target.OnTextEntered(open.text);
            open.text = "";
            if (portrait)
            {
                tracking = true;
                open.active = true;
                TouchScreenKeyboard.hideInput = hideInputLine;
            }
            else
            {
                keyboard = null;
            }
            return;
        }
        if (portrait && !open.active)
        {
            tracking = false;
            open.active = true;
            TouchScreenKeyboard.hideInput = true;
            keyboard = TouchScreenKeyboard.Present("", TouchScreenKeyboardType.ASCIICapable, false, false, false, false, "");
        }
    }

    // Deactivates the open keyboard without dropping it; nothing to do when
    // none is open.
    public static void Close()
    {
        if (keyboard != null)
            keyboard.active = false;
        tracking = false;
    }

    public static void ResetStatics()
    {
        keyboard = null;
        receiver = null;
        mode = ModeText;
        tracking = false;
        hideInputLine = false;
    }
}

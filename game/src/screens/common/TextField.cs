// The game's single-line text input: a rectangle that holds a text, a caret
// and a scroll offset, takes characters and editing keys from the game's key
// dispatch, shows a password as mask characters, and, when it has the focus
// on the device, keeps the on-screen keyboard's text and its own in step
// every frame. At most one field has the focus (Focus).
using KavraEngine;

public class TextField
{
    public const string MaskCharacter = "*";
    // Each base letter followed by its five variants.
    public const string ToneTable = "aàáâãäeèéêëēiìíîïīoòóôõöuùúûüū";
    public const int ToneKey = 0;
    public const int BlinkReset = 10;
    public const int ClearButtonWidth = 24;
    // The keyboard types of KeyboardInput's modes.
    public const int TypeDefault = KeyboardInput.ModeText, TypePassword = KeyboardInput.ModePassword;
    // The map scenes' field height, which every new field takes.
    public static int SceneFieldHeight = 30;

    public static TextField Focus;
    // While set the canvas keeps its size when the keyboard comes and goes.
    public static bool suppressResize;

    public int OwnerX;
    public ActionCallback OnSubmit;
    public string Text = "";
    public string MaskedText = "";
    public string ShownText = "";
    public ViewRoot OwnerView;
    public string KeyboardText = "";
    public int Left, Top, Height;
    int width;
    // A text set before the field was laid out was scrolled for the old
    // width (0: shifted out of sight); a new width scrolls it again.
    public int Width
    {
        get { return width; }
        set
        {
            if (width == value)
                return;
            width = value;
            UpdateScroll();
        }
    }
    public bool AlphanumericOnly;
    public int Caret;
    public int MaxLength = 40;
    public int Scroll;
    public int BlinkTicks = BlinkReset;
    public int InputType = TypeDefault;
    public bool ClearPressed;
    public int ToneIndex = -1;
    public int ToneBase;
    public int ToneStep;
    public long ToneTime;
    public bool Touched;
    // The canvas shrinks its view above the keyboard while this field has the focus.
    public bool keyboardAvoid;

    public TextField(int ownerX, ViewRoot owner, ActionCallback onSubmit)
    {
        OwnerX = ownerX;
        OwnerView = owner;
        OnSubmit = onSubmit;
        Height = SceneFieldHeight;
    }

    public static void ResetStatics()
    {
        Focus = null;
        suppressResize = false;
    }

    public bool IsPassword { get { return InputType == TypePassword; } }
    public bool HasFocus() { return Focus == this; }
    public string GetText() { return Text; }
    public void SetMaxLength(int n) { MaxLength = n; }
    public void SetInputType(int type) { InputType = type; }

    static TouchScreenKeyboard OpenKeyboard { get { return KeyboardInput.keyboard; } }
    static bool OnDevice { get { return Application.platform == GameHost.keyboardPlatform; } }

    // 0 when the key typed, re-toned or moved the caret; 1 when it was not used.
    public int HandleKey(int code)
    {
        if (code == 8 || code == 204 || code == -8)
        {
            Backspace();
            return 1;
        }
        if (code >= 32)
        {
            InsertChar((char)code);
            return 0;
        }
        if (code == ToneKey && InputType == TypeDefault)
        {
            ToneCycle();
            return 0;
        }
        switch (code)
        {
        case 14:
            if (Caret <= 0)
                return 1;
            MoveCaret(-1);
            return 0;
        case 15:
            if (Caret >= Text.Length)
                return 1;
            MoveCaret(1);
            return 0;
        case 19:
            Backspace();
            return 0;
        }
        return 1;
    }

    void MoveCaret(int by)
    {
        Caret += by;
        UpdateScroll();
        BlinkTicks = BlinkReset;
    }

    static bool IsLetterOrDigit(char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    }

    public void InsertChar(char c)
    {
        if ((InputType == 2 || InputType == 3) && !IsLetterOrDigit(c))
            return;
        if (Text.Length >= MaxLength)
            return;
        Text = Text.Substring(0, Caret) + c + Text.Substring(Caret);
        Caret += 1;
        RebuildMasks();
        UpdateScroll();
        KeepKeyboardInStep();
    }

    // A key typed into the focused field goes to the open keyboard too, else
    // the next frame's sync would put the keyboard's older text back.
    void KeepKeyboardInStep()
    {
        if (OnDevice && Focus == this && OpenKeyboard != null)
            OpenKeyboard.text = Text;
    }

    public void Backspace()
    {
        if (Caret <= 0 || Text.Length == 0)
            return;
        Text = Text.Substring(0, Caret - 1) + Text.Substring(Caret);
        Caret -= 1;
        UpdateScroll();
        RebuildMasks();
        KeepKeyboardInStep();
    }

    static long NowTenths() { return GameCanvas.CurrentTimeMillis() / 100; }

    public void ToneCycle()
    {
        ToneTime = NowTenths();
        if (ToneIndex == -1)
        {
            for (int i = Caret - 1; i >= 0; i--)
            {
                int at = ToneTable.IndexOf(Text[i]);
                if (at < 0)
                    continue;
                ToneIndex = i;
                ToneBase = at - at % 6;
                ToneStep = 0;
                return;
            }
            return;
        }
        ToneStep = ToneStep + 1 == 6 ? 0 : ToneStep + 1;
        char[] chars = Text.ToCharArray();
        chars[ToneIndex] = ToneTable[ToneBase + ToneStep];
        Text = new string(chars);
        RebuildMasks();
        KeepKeyboardInStep();
    }

    // A null text is ignored.
    public void SetText(string text)
    {
        if (text == null)
            return;
        Text = text;
        if (OnDevice && OpenKeyboard != null)
            OpenKeyboard.text = text;
        ShownText = text;
        RebuildMasks();
        Caret = text.Length;
        UpdateScroll();
    }

    void RebuildMasks()
    {
        if (!IsPassword)
            return;
        var mask = new System.Text.StringBuilder(Text.Length * MaskCharacter.Length);
        for (int i = 0; i < Text.Length; i++)
            mask.Append(MaskCharacter);
        MaskedText = mask.ToString();
    }

    void RefreshShown()
    {
        if (IsPassword)
        {
            RebuildMasks();
            ShownText = MaskedText;
        }
        else
        {
            ShownText = Text;
        }
    }

    static int Measure(string text)
    {
        return HallImages.Width(GameCanvas.fontC18 ?? GameCanvas.font2, text);
    }

    // The caret stays s x 20 + 12 pixels inside the right edge; a text
    // shorter than the field is never shifted.
    public void UpdateScroll()
    {
        RefreshShown();
        int s = ViewRoot.Scale;
        int caret = Caret < 0 ? 0 : Caret > ShownText.Length ? ShownText.Length : Caret;
        int w = Measure(ShownText.Substring(0, caret));
        Scroll = Width - w - s * 20 - 12;
        if (Scroll > 0)
        {
            Scroll = 0;
        }
        else
        {
            int least = Width - Measure(ShownText) - s * 20 - 12;
            if (Scroll < least)
                Scroll = least;
        }
    }

    // The log names the field and its shown text: a password's masks, never
    // the password.
    public void SetFocus(bool focus)
    {
        RefreshShown();
        RuntimeUtil.Log("TextField: focus " + (focus ? "on" : "off") + " for text \"" +
                        (IsPassword ? MaskedText : Text) + "\"");
        if (focus)
            Focus = this;
        else if (Focus == this)
            Focus = null;
        if (!OnDevice || Focus != this || OwnerView == null || GameCanvas.currentScreen != OwnerView)
            return;
        TouchScreenKeyboard open = OpenKeyboard;
        if (Screen.orientation == ScreenOrientation.Portrait && open != null)
        {
            open.text = Text;
            KeyboardInput.receiver = new TextFieldKeyboardAction(this);
        }
        else
        {
            KeyboardInput.Open(TextTables.Role(TextTables.FieldKeyboardCaption), InputType, Text,
                               new TextFieldKeyboardAction(this), true);
            if (OpenKeyboard != null)
                OpenKeyboard.text = Text;
        }
    }

    public void SyncWithKeyboard()
    {
        TouchScreenKeyboard open = OpenKeyboard;
        if (open != null && open.active && Focus == this && open.text != Text)
            TakeKeyboardText(open);
        if (BlinkTicks > 0)
            BlinkTicks -= 1;
        bool inputBox = GameCanvas.secondaryView == null && GameCanvas.activeDialog == null;
        if (inputBox)
            HandleTouch();
        if (ToneIndex != -1 && NowTenths() - ToneTime > 5)
            ToneIndex = -1;
    }

    // A growing keyboard text is checked whole: every added character must
    // pass the filter and the length must fit, else the keyboard gets the
    // field's text back. A paste cannot slip punctuation in.
    void TakeKeyboardText(TouchScreenKeyboard open)
    {
        string typed = open.text ?? "";
        KeyboardText = typed;
        if (typed.Length > Text.Length)
        {
            if (typed.Length > MaxLength || (AlphanumericOnly && !AddsOnlyLettersAndDigits(typed)))
            {
                open.text = Text;
                return;
            }
        }
        SetText(typed);
    }

    bool AddsOnlyLettersAndDigits(string typed)
    {
        int start = 0;
        while (start < Text.Length && start < typed.Length && Text[start] == typed[start])
            start++;
        int added = typed.Length - Text.Length;
        for (int i = start; i < start + added && i < typed.Length; i++)
            if (!IsLetterOrDigit(typed[i]))
                return false;
        return true;
    }

    static bool PointerIn(int x, int y, int w, int h)
    {
        int px = GameCanvas.pointerX, py = GameCanvas.pointerY;
        return px >= x && px <= x + w && py >= y && py <= y + h;
    }

    bool InClearButton()
    {
        int s = ViewRoot.Scale;
        return PointerIn(Left + Width - s * 22, Top + 1, s * ClearButtonWidth, Height - 2);
    }

    void HandleTouch()
    {
        if (GameCanvas.pointerPressedNow)
        {
            if (PointerIn(Left, Top + 1, Width, Height - 2))
            {
                Touched = true;
                GameCanvas.pointerPressedNow = false;
            }
            if (Focus == this && InClearButton())
            {
                ClearPressed = true;
                Touched = true;
                GameCanvas.pointerPressedNow = false;
            }
        }
        if (Touched && GameCanvas.pointerDown && !InClearButton())
            ClearPressed = false;
        if (!Touched || !GameCanvas.pointerReleasedNow)
            return;
        Touched = false;
        if (ClearPressed)
        {
            GameCanvas.pointerReleasedNow = false;
            ClearPressed = false;
            SetText("");
            if (Focus == this && OpenKeyboard != null)
                OpenKeyboard.text = "";
        }
        else if (PointerIn(Left, Top, Width, Height))
        {
            GameCanvas.pointerReleasedNow = false;
            if (!(Focus == this && OpenKeyboard != null))
                SetFocus(true);
        }
    }

    public void Paint(Graphics2D g)
    {
        RefreshShown();
        GameCanvas.ResetClipToScreen(g);
        g.SetClip(0, 0, GameCanvas.canvasWidth + 20, GameCanvas.viewHeight);
        if (GameCanvas.scene == null)
            return;
        var state = new TextFieldState
        {
            text = ShownText,
            focused = HasFocus(),
            caret = Caret,
            leftOffset = Scroll,
            blinkCounter = BlinkTicks,
            frameCounter = GameCanvas.frameCounter,
        };
        GameCanvas.scene.DrawTextField(g, Left, Top, Width, Height, state, (sbyte)(HasFocus() ? 1 : 0),
                                       (sbyte)(ClearPressed ? 1 : 0));
    }

    // Forgets a keyboard the platform still shows.
    public static void ReleaseKeyboardIfVisible()
    {
        if (!TouchScreenKeyboard.visible)
            return;
        GameCanvas.pointerPressedNow = false;
        GameCanvas.pointerDown = false;
        KeyboardInput.keyboard = null;
    }
}

// The keyboard's finished text into its field, then the field's own action.
public class TextFieldKeyboardAction : TextReceiver
{
    public readonly TextField Field;

    public TextFieldKeyboardAction(TextField field)
    {
        Field = field;
    }

    public void OnTextEntered(string text)
    {
        if (string.IsNullOrEmpty(text))
            return;
        Field.SetText(text);
        if (Field.OnSubmit != null)
            Field.OnSubmit.Run();
    }
}

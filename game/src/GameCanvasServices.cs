// The canvas's services to the screens, the world and the network client:
// popups, the payment choice, the news ticker, the toast, the busy screen,
// the floating map texts, number and price texts, the pointer and its
// rectangle tests, the key latches, the clip resets and the game clock.
using System.Collections.Generic;
using System.Text;

public partial class GameCanvas
{
    // Thousands separator of FormatNumber.
    public const string GroupSeparator = ",";
    // Between the two amounts of FormatPrice and of the two-price question.
    public const string PriceSeparator = " + ";
    // Before each amount of the payment choice and before its cancel caption.
    public const string ChoiceSeparator = " ";
    public const string ChoiceClosing = "?)";
    public const string TwoPriceOpening = ": ";
    public const string PlusSign = "+";

    static FloatingText[] overlayScratch = new FloatingText[8];

    // ---- popups

    public static void ShowMessage(string text)
    {
        popup.ShowOne(text, new Command(TextTables.okCaption, new CloseWaitingAction()));
    }

    public static void ShowMessageWithAction(string text, ActionCallback action)
    {
        popup.ShowOne(text, new Command(TextTables.okCaption, action));
    }

    public static void ShowMessageWithId(string text, sbyte id)
    {
        popup.ShowOne(text, new Command(TextTables.okCaption, id));
    }

    public static void ShowNotice(string text)
    {
        popup.ShowOne(text, new Command(TextTables.closeCaption, -1));
    }

    public static void ShowConfirm(string text, ActionCallback action)
    {
        popup.ShowTwo(text, new Command(TextTables.confirmCaption, action), cancelCommand);
    }

    public static void ShowConfirmWithId(string text, sbyte id)
    {
        popup.ShowTwo(text, new Command(TextTables.confirmCaption, id), cancelCommand);
    }

    public static void ShowConfirmWithIdListener(string text, sbyte id, ViewRoot listener)
    {
        popup.ShowTwo(text, new Command(TextTables.confirmCaption, id, listener), cancelCommand);
    }

    public static void ShowWaiting(string text)
    {
        popup.ShowNone(text);
        popup.SetWaiting(true);
    }

    public static void ShowWaitingDefault()
    {
        ShowWaiting(TextTables.waitingText);
    }

    public static void EndWaiting()
    {
        popup.SetWaiting(false);
        activeDialog = null;
    }

    // One command per positive amount (the unit word as caption when both
    // are offered), then the cancel command.
    public static void ShowCostChoice(int amountA, int amountB, ActionCallback actionA, ActionCallback actionB,
                                      ActionCallback cancelAction)
    {
        var commands = new List<Command>(3);
        string text = "";
        if (amountA > 0)
        {
            commands.Add(new Command(amountB > 0 ? TextTables.unitWordA : TextTables.confirmCaption, actionA));
            text = ChoiceSeparator + amountA + TextTables.unitWordA;
        }
        if (amountB > 0)
        {
            commands.Add(new Command(amountA > 0 ? TextTables.unitWordB : TextTables.confirmCaption, actionB));
            text = ChoiceSeparator + amountB + TextTables.unitWordB;
        }
        if (commands.Count == 1)
            text = TextTables.paymentQuestion + text + ChoiceSeparator + TextTables.cancelCaption + ChoiceClosing;
        else
            text = TextTables.twoPriceQuestion + TwoPriceOpening + amountA + TextTables.unitWordA + PriceSeparator +
                   amountB + ChoiceSeparator + TextTables.unitWordB;
        commands.Add(cancelAction == null ? cancelCommand : new Command(TextTables.cancelCaption, cancelAction));
        if (commands.Count == 1)
            popup.ShowOne(text, commands[0]);
        else if (commands.Count == 2)
            popup.ShowTwo(text, commands[0], commands[1]);
        else
            popup.ShowThree(text, commands[0], commands[1], commands[2]);
    }

    // ---- ticker

    public static void AddTickerText(string text)
    {
        if (GameSelectScreen.LandscapeMode || text == "")
            return;
        int w = font2.StringWidth(text);
        tickerEntries.Add(new TickerEntry(text, canvasWidth + 10, -w));
        if (tickerHeight == 0)
            tickerHeight = 1;
        viewTop = 0;
    }

    // The band opens and closes one pixel a frame; the first text moves two
    // pixels left a frame and leaves once past its own width.
    public void StepTicker()
    {
        if (tickerEntries.Count == 0)
        {
            if (tickerHeight > 0)
            {
                tickerHeight -= 1;
                if (currentScreen != null)
                    currentScreen.OnBannerChanged();
            }
            return;
        }
        if (tickerHeight < fontTicker.Height() + 2)
        {
            tickerHeight += 1;
            if (currentScreen != null)
                currentScreen.OnBannerChanged();
        }
        TickerEntry first = tickerEntries[0];
        first.x -= 2;
        if (first.x < first.endX)
            tickerEntries.RemoveAt(0);
    }

    public void PaintTicker(Graphics2D g)
    {
        ResetClipToScreen(g);
        g.SetClip(0, tickerHeight - 30, canvasWidth, 33);
        g.SetColor(0);
        g.DrawTextureRect(tickerBackground, 0, tickerHeight - 30, canvasWidth, 30, false);
        if (tickerEntries.Count > 0)
        {
            TickerEntry first = tickerEntries[0];
            int y = tickerHeight / 2 - ViewRoot.FontHeightA / 2 + (GameHost.displayClass == 2 ? 1 : -2);
            fontTicker.DrawString(g, first.text, first.x, y, 0);
        }
        ResetClipToView(g);
    }

    // ---- toast

    public static void ShowToast(string text)
    {
        toastText = text;
        toastCountdown = 100;
    }

    public void PaintToast(Graphics2D g)
    {
        int s = GameHost.displayClass;
        int y = 15 * s + (30 * s) / 2;
        // Below the guide's box while it is shown: the banner would cover
        // its text.
        var guide = overlayView as GuideOverlay;
        if (guide != null && guide.BoxBottom > 0)
            y = System.Math.Max(y, guide.BoxBottom + 5 * s + (30 * s) / 2);
        SpriteSheet box = WorldMapView.bannerSheet;
        if (box != null)
        {
            box.DrawFrame(0, halfWidth - (85 * s) / 2, y, 0, Graphics2D.AnchorCenterX | Graphics2D.AnchorCenterY, g);
            box.DrawFrame(0, halfWidth + (85 * s) / 2 + (s == 1 ? 1 : 0), y, 2,
                          Graphics2D.AnchorCenterX | Graphics2D.AnchorCenterY, g);
        }
        font2.DrawString(g, toastText, halfWidth, y - font2.Height() / 2, 2);
    }

    // ---- busy screen

    public void StepTransition()
    {
        if (busyState == 1)
        {
            busyProgress += 1000;
        }
        else
        {
            spinnerFrame += 1;
            int frames = PopupView.Spinner != null && PopupView.Spinner.rows > 0 ? PopupView.Spinner.rows : 1;
            if (spinnerFrame >= frames * (GameSelectScreen.LandscapeMode ? 2 : 1))
                spinnerFrame = 0;
        }
        if (busyProgress >= halfViewHeight)
        {
            busyProgress = 0;
            busyState = -1;
        }
    }

    public void PaintTransition(Graphics2D g)
    {
        ResetClipToScreen(g);
        int w = (int)ScreenScale.designWidth, h = (int)ScreenScale.designHeight;
        if (!GameSelectScreen.LandscapeMode)
        {
            g.SetClip(0, 0, w, h + 50);
            g.SetColor(0);
            g.FillRect(0, 0, w, h + 50);
        }
        if (busyState != 1 && PopupView.Spinner != null)
            PopupView.Spinner.DrawFrame(spinnerFrame / 2, w / 2, h / 2, 0,
                                        Graphics2D.AnchorCenterX | Graphics2D.AnchorCenterY, g);
    }

    // ---- floating map texts

    public static void AddOverlayEntry(int amount, int x, int y, sbyte step, int delay)
    {
        overlayEntries.Add(FloatingText.Numeric(amount, x, y, step, null, delay, -1, -1));
    }

    public static void AddOverlayEntryEx(int amount, int x, int y, sbyte step, GameImage icon, int delay)
    {
        overlayEntries.Add(FloatingText.Numeric(amount, x, y, step, icon, delay, -1, -1));
    }

    public static void AddOverlayEntryWithExtras(int amount, int x, int y, sbyte step, int delay, int valueA,
                                                 int valueB)
    {
        overlayEntries.Add(FloatingText.Numeric(amount, x, y, step, null, delay, valueA, valueB));
    }

    public static void AddOverlayEntryTimed(string text, int x, int y, sbyte step, byte style, int delay)
    {
        overlayEntries.Add(FloatingText.Timed(text, x, y, step, style, delay));
    }

    // The text of a numeric entry: a plus sign before a positive amount,
    // nothing for 0.
    public static string OverlayAmountText(int amount)
    {
        if (amount > 0)
            return PlusSign + amount;
        return amount < 0 ? amount.ToString() : "";
    }

    // Every entry steps once, in list order, even when an entry before it
    // removes itself during its step.
    public void StepOverlayEntries()
    {
        int n = overlayEntries.Count;
        if (n == 0)
            return;
        if (overlayScratch.Length < n)
            overlayScratch = new FloatingText[n * 2];
        overlayEntries.CopyTo(overlayScratch);
        for (int i = 0; i < n; i++)
        {
            overlayScratch[i].Step();
            overlayScratch[i] = null;
        }
    }

    public void PaintOverlayEntries(Graphics2D g)
    {
        ResetClipToView(g);
        g.Translate(-MapCamera.X, -MapCamera.Y);
        for (int i = 0; i < overlayEntries.Count; i++)
            overlayEntries[i].Paint(g);
        ResetClipToView(g);
    }

    // ---- number and price texts

    public static string FormatNumber(int n) { return FormatNumber((long)n); }

    public static string FormatNumber(long n)
    {
        if (n < 1000)
            return n.ToString();
        var text = new StringBuilder();
        while (n >= 1000)
        {
            text.Insert(0, (n % 1000).ToString("D3"));
            text.Insert(0, GroupSeparator);
            n /= 1000;
        }
        text.Insert(0, n.ToString());
        return text.ToString();
    }

    public static string FormatPrice(int major, int minor, bool unused)
    {
        string text = "";
        if (major > 0)
            text += FormatNumber(major) + TextTables.unitWordA;
        if (minor > 0)
        {
            if (major > 0)
                text += PriceSeparator;
            text += FormatNumber(minor) + TextTables.unitWordB;
        }
        return text;
    }

    // ---- pointer

    public void PointerPressed(int x, int y)
    {
        pointerPressedNow = true;
        pointerDown = true;
        pressX = x;
        pressY = y;
        pointerX = x;
        pointerY = y;
    }

    public void PointerReleased(int x, int y)
    {
        pointerDown = false;
        pointerReleasedNow = true;
        pointerX = x;
        pointerY = y;
    }

    public static bool IsPointerInRect(int x, int y, int w, int h)
    {
        return x <= pointerX && pointerX <= x + w && y <= pointerY && pointerY <= y + h;
    }

    public static bool IsPointerInRectActive(int x, int y, int w, int h)
    {
        return (pointerDown || pointerReleasedNow) && IsPointerInRect(x, y, w, h);
    }

    // ---- key latches

    public static bool ConsumeFlag(int slot)
    {
        if (!keyPressed[slot])
            return false;
        keyPressed[slot] = false;
        return true;
    }

    public static void ClearPressedKeys()
    {
        pointerReleasedNow = false;
        for (int i = 0; i < KeySlotCount; i++)
            keyPressed[i] = false;
    }

    public static void ClearHeldKeys()
    {
        pointerReleasedNow = false;
        pointerDown = false;
        for (int i = 0; i < KeySlotCount; i++)
            keyHeld[i] = false;
    }

    public static void ClearReleasedKeys()
    {
        pointerDown = false;
        for (int i = 0; i < KeySlotCount; i++)
            keyReleased[i] = false;
    }

    // ---- clips

    public static void ResetClipToView(Graphics2D g)
    {
        g.Translate(-g.translateX, -g.translateY);
        g.Translate((int)(viewLeft / ViewRoot.Zoom), viewTop);
        g.SetClip(0, 0, canvasWidth, canvasHeight + clipExtraHeight);
    }

    public static void ResetClipToScreen(Graphics2D g)
    {
        g.Translate(-g.translateX, -g.translateY);
        g.Translate(viewLeft, viewTop);
        g.SetClip(0, 0, canvasWidth, canvasHeight + clipExtraHeight);
    }

    // ---- game time

    // Milliseconds of a 64-bit monotonic clock: it never wraps, so time-outs
    // and pause lengths stay right however long the device has been running.
    public static long CurrentTimeMillis()
    {
        return GameClock.Millis();
    }

    public static long CurrentTimeSeconds()
    {
        return GameClock.Millis() / 1000;
    }
}

// One news ticker text: its position and the position at which it has
// scrolled out (minus its width).
public class TickerEntry
{
    public string text;
    public int x;
    public int endX;

    public TickerEntry(string text, int x, int endX)
    {
        this.text = text;
        this.x = x;
        this.endX = endX;
    }
}

// Something stepped and painted over the screens every frame.
public interface CanvasEffect
{
    void Step();
    void Paint(Graphics2D g);
}

// The game's one-operation action.
public interface ActionCallback
{
    void Run();
}

// Whether the map scenes show their three buttons over the map: each is
// hidden by the screens and states that cover the map or need the room.
public partial class GameCanvas
{
    static bool SecondaryPanelShown()
    {
        return secondaryView != null && secondaryView == SecondaryPanel.GetInstance();
    }

    public static bool HudButtonAVisible()
    {
        if (Current(LoginView.GetInstance()) || Current(PaymentScreen.Existing()) || Current(ListScreen.GetInstance()) ||
            Current(PlayerListView.Existing()) || Current(PanelDialog.Existing()) || Current(OptionsDialog.Existing()))
            return false;
        if (fullScreenView != null || Current(CoverScreen.A) || Current(CoverScreen.B) || activeDialog != null ||
            GameSelectScreen.LandscapeMode || Current(CoverScreen.C) || FlagScreen.AnyMode)
            return false;
        return !SecondaryPanelShown();
    }

    public static bool HudButtonBVisible()
    {
        if (SecondaryPanelShown() || FlagScreen.AnyMode || Current(CoverScreen.C) || fullScreenView != null)
            return false;
        LoginView login = LoginView.GetInstance();
        if (LoginView.hidesButtonB || activeDialog != null || Current(PlayerListView.Existing()))
            return false;
        if (Current(MapScreen.Existing()) || Current(HubScreen.Existing()))
            return true;
        if (Current(FlagScreen.Existing()) && !FlagScreen.subModeA && !FlagScreen.subModeB)
            return true;
        if (Current(WorldMapView.Existing()) || Current(login) || Current(ServerChoiceScreen.Existing()) ||
            Current(LayoutScreenC.Existing()) || Current(RaceScreen.Existing()))
            return true;
        return !GameSelectScreen.LandscapeMode;
    }

    public static bool HudButtonCVisible()
    {
        if (activeDialog != null)
            return false;
        if (Current(ServerChoiceScreen.Existing()) || Current(LoginView.GetInstance()) || Current(ListScreen.GetInstance()) ||
            Current(PlayerListView.Existing()) || Current(CoverScreen.D) || Current(GameSelectScreen.Existing()) ||
            Current(PaymentScreen.Existing()) || Current(WorldMapView.Existing()) || Current(OptionsDialog.Existing()) ||
            Current(HubScreen.Existing()))
            return false;
        if (fullScreenView != null || FlagScreen.subModeA || FlagScreen.subModeB || GameSetup.gameState == 8)
            return false;
        if (Current(CoverScreen.A) || Current(CoverScreen.B) || GameSelectScreen.LandscapeMode || Current(CoverScreen.C) ||
            FlagScreen.AnyMode)
            return false;
        return !SecondaryPanelShown();
    }
}

// Sends an SMS through the plugin's message sheet: checks the device, starts
// the sheet, follows the device's orientation while it is up and restores
// the game's view afterwards. Other threads hand their send to the main
// thread. The number is checked before anything is sent: it may come from
// the server.
using System;
using System.Text;
using KavraEngine;

public static class SmsSender
{
    public const int SendRequest = 2;
    public const int WaitSteps = 500;
    // Frames of the orientation-follow and closing phases.
    public const int PhaseFrames = 5;
    public const int MaxNumberDigits = 20;
    public const string SmsScheme = "sms:";

    static readonly MainThreadSlot slot = new MainThreadSlot();
    static int requestResult;
    static string requestNumber;
    static string requestText;
    public static bool sheetActive;
    public static bool followPhase;
    public static int phaseCounter;
    // The orientation the sender last asked of the engine (Unknown: none);
    // the engine applies a request on its next frame.
    public static ScreenOrientation lastOrientation;

    public static int State
    {
        get { return slot.State; }
    }

    // An optional leading '+', then 1 to 20 digits.
    public static bool IsValidNumber(string number)
    {
        if (string.IsNullOrEmpty(number))
            return false;
        int start = number[0] == '+' ? 1 : 0;
        int digits = number.Length - start;
        if (digits < 1 || digits > MaxNumberDigits)
            return false;
        for (int i = start; i < number.Length; i++)
            if (number[i] < '0' || number[i] > '9')
                return false;
        return true;
    }

    // The number as it goes into an sms: address ('+' is %2B).
    public static string EncodedNumber(string number)
    {
        return Uri.EscapeDataString(number);
    }

    public static string SmsAddress(string number)
    {
        return SmsScheme + EncodedNumber(number);
    }

    // A confirmation asked before sending to a number the user did not type
    // shows that number; an invalid one is refused before the question.
    public static string ConfirmationText(string question, string number)
    {
        return question + " (" + number + ")";
    }

    // The capability code, -1 when nothing was sent.
    public static int Send(string text, string number)
    {
        if (GameHost.IsMainThread())
            return SendNow(text, number);
        if (!slot.Claim(WaitSteps))
        {
            Debug.LogError("SmsSender: the SMS \"" + text + "\" is not sent; \"" + requestText + "\" is still pending.");
            return -1;
        }
        requestNumber = number;
        requestText = text;
        requestResult = -1;
        slot.Post(SendRequest);
        int steps = slot.WaitIdle(WaitSteps);
        if (steps < 0)
        {
            Debug.LogError("SmsSender: the main thread did not take the SMS \"" + text + "\" in time.");
            if (slot.Withdraw(SendRequest))
                return -1;
            // The main thread took it meanwhile: its result comes.
            if (slot.WaitIdle(WaitSteps) < 0)
                return -1;
        }
        else
        {
            RuntimeUtil.Log("SmsSender: sent after " + steps * MainThreadSlot.StepMillis + " ms");
        }
        return requestResult;
    }

    public static int SendNow(string text, string number)
    {
        if (!IsValidNumber(number))
        {
            Debug.LogWarning("SmsSender: an SMS number must be an optional + and up to 20 digits; nothing is sent.");
            return -1;
        }
        int code = iOSPlugins.SmsCapability();
        if (code < 0)
            return code;
        sheetActive = true;
        followPhase = true;
        iOSPlugins.SMSsend(code == 1 ? EncodedNumber(number) : number, text, code);
        SetOrientation(ScreenOrientation.AutoRotation);
        return code;
    }

    public static void Pump()
    {
        if (sheetActive)
            Tick();
        if (slot.Take() == SendRequest)
        {
            try
            {
                requestResult = SendNow(requestText, requestNumber);
            }
            catch (Exception e)
            {
                RuntimeUtil.Log("SmsSender: the send failed: " + e.Message);
            }
            slot.Finish();
        }
    }

    static void Tick()
    {
        if (followPhase)
        {
            SetOrientation(OrientationOf(iOSPlugins.CheckRotation()));
            if (phaseCounter < PhaseFrames)
            {
                phaseCounter++;
            }
            else
            {
                iOSPlugins.Send();
                followPhase = false;
                phaseCounter = 0;
            }
        }
        if (iOSPlugins.Unpause() == 1)
        {
            SetOrientation(ScreenOrientation.LandscapeLeft);
            if (phaseCounter < PhaseFrames)
            {
                phaseCounter++;
            }
            else
            {
                sheetActive = false;
                iOSPlugins.Back();
                phaseCounter = 0;
            }
        }
    }

    static void SetOrientation(ScreenOrientation orientation)
    {
        lastOrientation = orientation;
        Screen.orientation = orientation;
    }

    // The plugin's rotation code as the engine's screen orientation.
    public static ScreenOrientation OrientationOf(int rotation)
    {
        switch (rotation)
        {
        case -1: return ScreenOrientation.Portrait;
        case 1: return ScreenOrientation.LandscapeLeft;
        case 2: return ScreenOrientation.LandscapeRight;
        case 3: return ScreenOrientation.PortraitUpsideDown;
        default: return ScreenOrientation.AutoRotation;
        }
    }

    public static void ResetStatics()
    {
        slot.Reset();
        requestResult = 0;
        requestNumber = requestText = null;
        sheetActive = followPhase = false;
        phaseCounter = 0;
        lastOrientation = ScreenOrientation.Unknown;
    }
}

using System;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    public enum TouchScreenKeyboardType
    {
        Default = 0,
        ASCIICapable = 1,
        NumbersAndPunctuation = 2,
        URL = 3,
        NumberPad = 4,
        PhonePad = 5,
        NamePhonePad = 6,
        EmailAddress = 7,
    }

    public enum FullScreenMovieControlMode { Full = 0, Minimal = 1, CancelOnInput = 2, Hidden = 3 }
    public enum FullScreenMovieScalingMode { None = 0, AspectFit = 1, AspectFill = 2, Fill = 3 }

    // The device's on-screen keyboard. Every object shows, reads and hides
    // the one keyboard; an object keeps its own settings until it is
    // collected.
    public sealed class TouchScreenKeyboard
    {
        IntPtr nativeKeyboard;

        struct TouchScreenKeyboard_InternalConstructorHelperArguments
        {
            public uint keyboardType;
            public uint autocorrection;
            public uint multiline;
            public uint secure;
            public uint alert;
        }

        public TouchScreenKeyboard(string text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline,
                                   bool secure, bool alert, string textPlaceholder)
        {
            TouchScreenKeyboard_InternalConstructorHelperArguments arguments =
                new TouchScreenKeyboard_InternalConstructorHelperArguments();
            arguments.keyboardType = Convert.ToUInt32(keyboardType);
            arguments.autocorrection = Convert.ToUInt32(autocorrection);
            arguments.multiline = Convert.ToUInt32(multiline);
            arguments.secure = Convert.ToUInt32(secure);
            arguments.alert = Convert.ToUInt32(alert);
            TouchScreenKeyboard_InternalConstructorHelper(ref arguments, text, textPlaceholder);
        }

        ~TouchScreenKeyboard() { Destroy(); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Destroy();
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void TouchScreenKeyboard_InternalConstructorHelper(ref TouchScreenKeyboard_InternalConstructorHelperArguments arguments,
                                                                  string text, string textPlaceholder);

        public static bool supportedOnPlatform
        {
            get
            {
                int platform = (int)Application.platform;
                return platform == 8 || platform == 11 || platform == 21 || platform == 22 || platform == 23;
            }
        }

        public static TouchScreenKeyboard Present(string text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                                  bool multiline, bool secure, bool alert, string textPlaceholder)
        {
            return new TouchScreenKeyboard(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
        }
        public static TouchScreenKeyboard Present(string text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                                  bool multiline, bool secure, bool alert)
        {
            return Present(text, keyboardType, autocorrection, multiline, secure, alert, "");
        }
        public static TouchScreenKeyboard Present(string text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                                  bool multiline, bool secure)
        {
            return Present(text, keyboardType, autocorrection, multiline, secure, false, "");
        }
        public static TouchScreenKeyboard Present(string text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                                  bool multiline)
        {
            return Present(text, keyboardType, autocorrection, multiline, false, false, "");
        }
        public static TouchScreenKeyboard Present(string text, TouchScreenKeyboardType keyboardType, bool autocorrection)
        {
            return Present(text, keyboardType, autocorrection, false, false, false, "");
        }
        public static TouchScreenKeyboard Present(string text, TouchScreenKeyboardType keyboardType)
        {
            return Present(text, keyboardType, true, false, false, false, "");
        }
        public static TouchScreenKeyboard Present(string text)
        {
            return Present(text, TouchScreenKeyboardType.Default, true, false, false, false, "");
        }

        // The older name of Present, with the same forms.
        public static TouchScreenKeyboard Open(string text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                               bool multiline, bool secure, bool alert, string textPlaceholder)
        {
            return Present(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
        }
        public static TouchScreenKeyboard Open(string text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                               bool multiline, bool secure, bool alert)
        {
            return Present(text, keyboardType, autocorrection, multiline, secure, alert);
        }
        public static TouchScreenKeyboard Open(string text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                               bool multiline, bool secure)
        {
            return Present(text, keyboardType, autocorrection, multiline, secure);
        }
        public static TouchScreenKeyboard Open(string text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                               bool multiline)
        {
            return Present(text, keyboardType, autocorrection, multiline);
        }
        public static TouchScreenKeyboard Open(string text, TouchScreenKeyboardType keyboardType, bool autocorrection)
        {
            return Present(text, keyboardType, autocorrection);
        }
        public static TouchScreenKeyboard Open(string text, TouchScreenKeyboardType keyboardType)
        {
            return Present(text, keyboardType);
        }
        public static TouchScreenKeyboard Open(string text) { return Present(text); }

        public extern string text { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool hideInput { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool active { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool done { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool wasCanceled { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // In screen pixels.
        public static Rect area
        {
            get
            {
                Rect result;
                INTERNAL_get_area(out result);
                return result;
            }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_get_area(out Rect value);
        public static extern bool visible { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    // Movies, vibration, the loading activity indicator and the display
    // buffer of the hand-held device.
    public sealed class Handheld
    {
        // True whether or not a movie started.
        public static bool PlayFullScreenMovie(string path, Color bgColor, FullScreenMovieControlMode controlMode,
                                               FullScreenMovieScalingMode scalingMode)
        {
            return INTERNAL_CALL_PlayFullScreenMovie(path, ref bgColor, controlMode, scalingMode);
        }
        public static bool PlayFullScreenMovie(string path, Color bgColor, FullScreenMovieControlMode controlMode)
        {
            return PlayFullScreenMovie(path, bgColor, controlMode, FullScreenMovieScalingMode.AspectFit);
        }
        public static bool PlayFullScreenMovie(string path, Color bgColor)
        {
            return PlayFullScreenMovie(path, bgColor, FullScreenMovieControlMode.Full, FullScreenMovieScalingMode.AspectFit);
        }
        public static bool PlayFullScreenMovie(string path)
        {
            return PlayFullScreenMovie(path, new Color(0, 0, 0, 1), FullScreenMovieControlMode.Full,
                                       FullScreenMovieScalingMode.AspectFit);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_CALL_PlayFullScreenMovie(string path, ref Color bgColor, FullScreenMovieControlMode controlMode,
                                                             FullScreenMovieScalingMode scalingMode);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Vibrate();
        public static extern bool use32BitDisplayBuffer { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // A negative style shows no indicator.
        public static void SetActivityIndicatorStyle(int style) { SetActivityIndicatorStyleImpl(style); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetActivityIndicatorStyleImpl(int style);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetActivityIndicatorStyle();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StartActivityIndicator();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StopActivityIndicator();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ClearShaderCache();
    }
}

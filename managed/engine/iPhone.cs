using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavraEngine
{
    // Generation codes of the devices (0 unknown).
    public enum iPhoneGeneration
    {
        Unknown = 0,
        iPhone = 1,
        iPhone3G = 2,
        iPhone3GS = 3,
        iPodTouch1Gen = 4,
        iPodTouch2Gen = 5,
        iPodTouch3Gen = 6,
        iPad1Gen = 7,
        iPhone4 = 8,
        iPodTouch4Gen = 9,
        iPad2Gen = 10,
        iPhone4S = 11,
    }

    public enum iPhoneNetworkReachability
    {
        NotReachable = 0,
        ReachableViaCarrierDataNetwork = 1,
        ReachableViaWiFiNetwork = 2,
    }

    public enum iPhoneScreenOrientation
    {
        Unknown = 0,
        Portrait = 1,
        PortraitUpsideDown = 2,
        LandscapeLeft = 3,
        LandscapeRight = 4,
        AutoRotation = 5,
    }

    public enum iPhoneLocationServiceStatus { Stopped = 0, Initializing = 1, Running = 2, Failed = 3 }

    // The device: generation, backup exclusion and identifiers.
    public sealed class iPhone
    {
        public static extern iPhoneGeneration generation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Leaves the file or folder out of the device's backups.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetNoBackupFlag(string path);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ResetNoBackupFlag(string path);
        // Null where the device has none.
        public static extern string vendorIdentifier { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string advertisingIdentifier { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool advertisingTrackingEnabled { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // A platform error handed to scripts. The wrapper holds one reference
        // of the native object until it is finalized.
        public sealed class NSError
        {
            IntPtr m_NSError;

            NSError(IntPtr nsError)
            {
                m_NSError = nsError;
                KavraNSObject_RetainObject(nsError);
            }
            ~NSError() { KavraNSObject_ReleaseObject(m_NSError); }

            public static NSError CreateNSError(IntPtr nsError) { return nsError == IntPtr.Zero ? null : new NSError(nsError); }

            public int code { get { return (int)KavraNSError_Code(m_NSError); } }
            public string localizedDescription { get { return KavraNSError_Description(m_NSError); } }
            public string localizedFailureReason { get { return KavraNSError_Reason(m_NSError); } }
        }

        // A platform notification handed to scripts, held like NSError.
        public sealed class NSNotification
        {
            IntPtr m_NSNotification;

            NSNotification(IntPtr nsNotification)
            {
                m_NSNotification = nsNotification;
                KavraNSObject_RetainObject(nsNotification);
            }
            ~NSNotification() { KavraNSObject_ReleaseObject(m_NSNotification); }

            public static NSNotification CreateNSNotification(IntPtr nsNotification)
            {
                return nsNotification == IntPtr.Zero ? null : new NSNotification(nsNotification);
            }

            public string name { get { return KavraNSNotification_Name(m_NSNotification); } }
        }

        // The program's own exports; returned texts are malloc copies that the
        // marshaller frees.
        [DllImport("__Internal")]
        static extern IntPtr KavraNSObject_RetainObject(IntPtr obj);
        [DllImport("__Internal")]
        static extern void KavraNSObject_ReleaseObject(IntPtr obj);
        [DllImport("__Internal")]
        static extern long KavraNSError_Code(IntPtr error);
        [DllImport("__Internal")]
        static extern string KavraNSError_Description(IntPtr error);
        [DllImport("__Internal")]
        static extern string KavraNSError_Reason(IntPtr error);
        [DllImport("__Internal")]
        static extern string KavraNSNotification_Name(IntPtr notification);
    }

    // The older movie and vibration calls.
    public sealed class iPhoneUtils
    {
        public static void PlayMovie(string path, Color bgColor, FullScreenMovieControlMode controlMode,
                                     FullScreenMovieScalingMode scalingMode)
        {
            INTERNAL_CALL_PlayMovie(path, ref bgColor, controlMode, scalingMode);
        }
        public static void PlayMovie(string path, Color bgColor, FullScreenMovieControlMode controlMode)
        {
            PlayMovie(path, bgColor, controlMode, FullScreenMovieScalingMode.AspectFit);
        }
        public static void PlayMovie(string path, Color bgColor)
        {
            PlayMovie(path, bgColor, FullScreenMovieControlMode.Full, FullScreenMovieScalingMode.AspectFit);
        }
        public static void PlayMovieURL(string url, Color bgColor, FullScreenMovieControlMode controlMode,
                                        FullScreenMovieScalingMode scalingMode)
        {
            INTERNAL_CALL_PlayMovieURL(url, ref bgColor, controlMode, scalingMode);
        }
        public static void PlayMovieURL(string url, Color bgColor, FullScreenMovieControlMode controlMode)
        {
            PlayMovieURL(url, bgColor, controlMode, FullScreenMovieScalingMode.AspectFit);
        }
        public static void PlayMovieURL(string url, Color bgColor)
        {
            PlayMovieURL(url, bgColor, FullScreenMovieControlMode.Full, FullScreenMovieScalingMode.AspectFit);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_PlayMovie(string path, ref Color bgColor, FullScreenMovieControlMode controlMode,
                                                   FullScreenMovieScalingMode scalingMode);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_PlayMovieURL(string url, ref Color bgColor, FullScreenMovieControlMode controlMode,
                                                      FullScreenMovieScalingMode scalingMode);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Vibrate();
    }

    // The older touch record: no raw position.
    public struct iPhoneTouch
    {
        int m_FingerId;
        Vector2 m_Position;
        Vector2 m_PositionDelta;
        float m_TimeDelta;
        int m_TapCount;
        TouchPhase m_Phase;

        public int fingerId { get { return m_FingerId; } }
        public Vector2 position { get { return m_Position; } }
        public Vector2 deltaPosition { get { return m_PositionDelta; } }
        public Vector2 positionDelta { get { return m_PositionDelta; } }
        public float deltaTime { get { return m_TimeDelta; } }
        public float timeDelta { get { return m_TimeDelta; } }
        public int tapCount { get { return m_TapCount; } }
        public TouchPhase phase { get { return m_Phase; } }
    }

    public struct iPhoneAccelerationEvent
    {
        Vector3 m_Acceleration;
        float m_TimeDelta;

        public Vector3 acceleration { get { return m_Acceleration; } }
        public float deltaTime { get { return m_TimeDelta; } }
        public float timeDelta { get { return m_TimeDelta; } }
    }

    // The older face of touches, acceleration, orientation and location.
    public sealed class iPhoneInput
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern iPhoneTouch GetTouch(int index);
        public static extern int touchCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static iPhoneTouch[] CurrentTouches
        {
            get
            {
                int count = touchCount;
                iPhoneTouch[] result = new iPhoneTouch[count];
                for (int i = 0; i < count; ++i)
                    result[i] = GetTouch(i);
                return result;
            }
        }
        public static extern bool multiTouchEnabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern iPhoneAccelerationEvent GetAccelerationEvent(int index);
        public static extern int accelerationEventCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static iPhoneAccelerationEvent[] PendingAccelerationEvents
        {
            get
            {
                int count = accelerationEventCount;
                iPhoneAccelerationEvent[] result = new iPhoneAccelerationEvent[count];
                for (int i = 0; i < count; ++i)
                    result[i] = GetAccelerationEvent(i);
                return result;
            }
        }
        public static extern Vector3 acceleration { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern DeviceOrientation orientation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern LocationInfo lastLocation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    // The older face of device identity, screen and location settings.
    public sealed class iPhoneSettings
    {
        public static extern iPhoneScreenOrientation screenOrientation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool verticalOrientation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool screenCanDarken { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern string uniqueIdentifier { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string name { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string model { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string systemName { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string systemVersion { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern iPhoneNetworkReachability internetReachability { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern iPhoneGeneration generation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern iPhoneLocationServiceStatus locationServiceStatus { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool locationServiceEnabledByUser { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Accuracy and distance filter in metres.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StartLocationServiceUpdates(float desiredAccuracyInMeters, float updateDistanceInMeters);
        public static void StartLocationServiceUpdates(float desiredAccuracyInMeters)
        {
            StartLocationServiceUpdates(desiredAccuracyInMeters, 10f);
        }
        public static void StartLocationServiceUpdates() { StartLocationServiceUpdates(10f, 10f); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StopLocationServiceUpdates();
    }

    public enum iPhoneKeyboardType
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

    // The older keyboard class: the same one keyboard.
    public sealed class iPhoneKeyboard
    {
        IntPtr keyboardWrapper;

        struct iPhoneKeyboard_InternalConstructorHelperArguments
        {
            public string text;
            public string textPlaceholder;
            public uint keyboardType;
            public uint autocorrection;
            public uint multiline;
            public uint secure;
            public uint alert;
        }

        iPhoneKeyboard(string text, iPhoneKeyboardType keyboardType, bool autocorrection, bool multiline, bool secure,
                       bool alert, string textPlaceholder)
        {
            iPhoneKeyboard_InternalConstructorHelperArguments arguments = new iPhoneKeyboard_InternalConstructorHelperArguments();
            arguments.text = text;
            arguments.textPlaceholder = textPlaceholder;
            arguments.keyboardType = Convert.ToUInt32(keyboardType);
            arguments.autocorrection = Convert.ToUInt32(autocorrection);
            arguments.multiline = Convert.ToUInt32(multiline);
            arguments.secure = Convert.ToUInt32(secure);
            arguments.alert = Convert.ToUInt32(alert);
            iPhoneKeyboard_InternalConstructorHelper(arguments);
        }

        ~iPhoneKeyboard() { Destroy(); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Destroy();
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void iPhoneKeyboard_InternalConstructorHelper(iPhoneKeyboard_InternalConstructorHelperArguments arguments);

        public static iPhoneKeyboard Open(string text, iPhoneKeyboardType keyboardType, bool autocorrection, bool multiline,
                                          bool secure, bool alert, string textPlaceholder)
        {
            return new iPhoneKeyboard(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
        }
        public static iPhoneKeyboard Open(string text, iPhoneKeyboardType keyboardType, bool autocorrection, bool multiline,
                                          bool secure, bool alert)
        {
            return Open(text, keyboardType, autocorrection, multiline, secure, alert, "");
        }
        public static iPhoneKeyboard Open(string text, iPhoneKeyboardType keyboardType, bool autocorrection, bool multiline,
                                          bool secure)
        {
            return Open(text, keyboardType, autocorrection, multiline, secure, false, "");
        }
        public static iPhoneKeyboard Open(string text, iPhoneKeyboardType keyboardType, bool autocorrection, bool multiline)
        {
            return Open(text, keyboardType, autocorrection, multiline, false, false, "");
        }
        public static iPhoneKeyboard Open(string text, iPhoneKeyboardType keyboardType, bool autocorrection)
        {
            return Open(text, keyboardType, autocorrection, false, false, false, "");
        }
        public static iPhoneKeyboard Open(string text, iPhoneKeyboardType keyboardType)
        {
            return Open(text, keyboardType, true, false, false, false, "");
        }
        public static iPhoneKeyboard Open(string text) { return Open(text, iPhoneKeyboardType.Default, true, false, false, false, ""); }

        public extern string text { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool hideInput { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool active { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool done { [MethodImpl(MethodImplOptions.InternalCall)] get; }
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
}

using System;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // An ad banner of the device's ad service.
    public sealed class ADBannerView
    {
        public enum Type { Banner = 0, MediumRect = 1 }
        // Manual placement, or the vertical place in the low two bits and the
        // horizontal place (medium rectangles only) in the next two.
        public enum Layout
        {
            Top = 0,
            Bottom = 1,
            TopLeft = 0,
            TopRight = 4,
            TopCenter = 8,
            BottomLeft = 1,
            BottomRight = 5,
            BottomCenter = 9,
            CenterLeft = 2,
            CenterRight = 6,
            Center = 10,
            Manual = -1,
        }

        public delegate void BannerWasClickedDelegate();
        public delegate void BannerWasLoadedDelegate();

        Layout m_Layout;
        IntPtr m_BannerView;
        public static event BannerWasClickedDelegate onBannerWasClicked;
        public static event BannerWasLoadedDelegate onBannerWasLoaded;

        public ADBannerView(Type type, Layout layout)
        {
            m_BannerView = Native_CreateBanner((int)type, (int)layout);
            m_Layout = layout;
        }
        ~ADBannerView() { Native_DestroyBanner(m_BannerView); }

        public static bool IsAvailable(Type type) { return Native_BannerTypeAvailable((int)type); }
        public bool loaded { get { return Native_BannerAdLoaded(m_BannerView); } }
        public bool visible
        {
            get { return Native_BannerAdVisible(m_BannerView); }
            set { Native_ShowBanner(m_BannerView, value); }
        }
        public Layout layout
        {
            get { return m_Layout; }
            set
            {
                m_Layout = value;
                Native_LayoutBanner(m_BannerView, (int)m_Layout);
            }
        }
        // In pixels of the main display.
        public Vector2 position
        {
            get
            {
                Vector2 normalized;
                Native_BannerPosition(m_BannerView, out normalized);
                return new Vector2(normalized.x * ScreenWidth(), normalized.y * ScreenHeight());
            }
            set
            {
                Vector2 normalized = new Vector2(value.x / ScreenWidth(), value.y / ScreenHeight());
                INTERNAL_CALL_Native_MoveBanner(m_BannerView, ref normalized);
            }
        }
        public Vector2 size
        {
            get
            {
                Vector2 normalized;
                Native_BannerSize(m_BannerView, out normalized);
                return new Vector2(normalized.x * ScreenWidth(), normalized.y * ScreenHeight());
            }
        }

        static float ScreenWidth() { return (float)Screen.width; }
        static float ScreenHeight() { return (float)Screen.height; }

        static void FireBannerWasClicked()
        {
            if (onBannerWasClicked != null)
                onBannerWasClicked();
        }
        static void FireBannerWasLoaded()
        {
            if (onBannerWasLoaded != null)
                onBannerWasLoaded();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern IntPtr Native_CreateBanner(int type, int layout);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Native_ShowBanner(IntPtr view, bool show);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Native_MoveBanner(IntPtr view, ref Vector2 pos);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Native_LayoutBanner(IntPtr view, int layout);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool Native_BannerTypeAvailable(int type);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Native_BannerPosition(IntPtr view, out Vector2 pos);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Native_BannerSize(IntPtr view, out Vector2 pos);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool Native_BannerAdLoaded(IntPtr view);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool Native_BannerAdVisible(IntPtr view);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Native_DestroyBanner(IntPtr view);
    }

    // A full-screen ad; only on tablets.
    public sealed class ADInterstitialAd
    {
        public delegate void InterstitialWasLoadedDelegate();

        IntPtr interstitialView;
        public static event InterstitialWasLoadedDelegate onInterstitialWasLoaded;

        public ADInterstitialAd(bool autoReload) { interstitialView = Native_CreateInterstitial(autoReload); }
        public ADInterstitialAd() : this(false) {}
        ~ADInterstitialAd() { Native_DestroyInterstitial(interstitialView); }

        public static bool IsAvailable { get { return Native_InterstitialAvailable(); } }
        public bool loaded { get { return Native_InterstitialAdLoaded(interstitialView); } }

        public void Show()
        {
            if (loaded)
                Native_ShowInterstitial(interstitialView);
            else
                Debug.Log("ADInterstitialAd is not loaded yet.");
        }
        public void ReloadAd() { Native_ReloadInterstitial(interstitialView); }

        static void FireInterstitialWasLoaded()
        {
            if (onInterstitialWasLoaded != null)
                onInterstitialWasLoaded();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern IntPtr Native_CreateInterstitial(bool autoReload);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Native_ShowInterstitial(IntPtr view);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Native_ReloadInterstitial(IntPtr view);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool Native_InterstitialAdLoaded(IntPtr view);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool Native_InterstitialAvailable();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Native_DestroyInterstitial(IntPtr view);
    }
}

// KavraEngine.ADBannerView and ADInterstitialAd: the bindings only forward
// the opaque handles to the device's ad views.
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/player/DeviceServices.h"

namespace
{
// Scripts hold an ad view as a pointer-sized value that is never dereferenced here; this gives
// back the integer the device service works with. NativeHandle is the inverse, so a handle comes
// back from a script as it was given out.
uintptr_t HandleOf(void* handle)
{
    return reinterpret_cast<uintptr_t>(handle);
}

void* NativeHandle(uintptr_t handle)
{
    return reinterpret_cast<void*>(handle);
}

// ---- ADBannerView
void* ADBannerView_Native_CreateBanner(int type, int layout)
{
    // Both numbers are passed on as they are; what they select is up to the device service.
    return NativeHandle(GetDeviceAds().CreateBanner(type, layout));
}

void ADBannerView_Native_ShowBanner(void* banner, MonoBoolean show)
{
    GetDeviceAds().ShowBanner(HandleOf(banner), show != 0);
}

// Only y places the banner: x stays at the parent's middle.
void ADBannerView_INTERNAL_CALL_Native_MoveBanner(void* banner, const Vector2f* position)
{
    GetDeviceAds().MoveBanner(HandleOf(banner), position->y);
}

void ADBannerView_Native_LayoutBanner(void* banner, int layout)
{
    GetDeviceAds().LayoutBanner(HandleOf(banner), layout);
}

// The banner always; the medium rectangle from system 6.0 on.
MonoBoolean ADBannerView_Native_BannerTypeAvailable(int type)
{
    // Type 0 is answered without asking for the system version, and numbers other than 0 and 1 are
    // reported as not available.
    if (type == 0)
        return true;
    return type == 1 && GetDeviceSystem().IsSystemVersionAtLeast("6.0");
}

void ADBannerView_Native_BannerPosition(void* banner, Vector2f* out)
{
    // Set to 0 first, so the script gets defined numbers even where the service writes none.
    float x = 0, y = 0;
    GetDeviceAds().GetBannerPosition(HandleOf(banner), x, y);
    *out = Vector2f(x, y);
}

void ADBannerView_Native_BannerSize(void* banner, Vector2f* out)
{
    float width = 0, height = 0;
    GetDeviceAds().GetBannerSize(HandleOf(banner), width, height);
    *out = Vector2f(width, height);
}

MonoBoolean ADBannerView_Native_BannerAdLoaded(void* banner)
{
    return GetDeviceAds().IsBannerLoaded(HandleOf(banner));
}

MonoBoolean ADBannerView_Native_BannerAdVisible(void* banner)
{
    return GetDeviceAds().IsBannerVisible(HandleOf(banner));
}

void ADBannerView_Native_DestroyBanner(void* banner)
{
    // The script's copy of the handle is not cleared by this call, so the script must not use it
    // again.
    GetDeviceAds().DestroyBanner(HandleOf(banner));
}

// ---- ADInterstitialAd: system 4.3 on a tablet.
MonoBoolean ADInterstitialAd_Native_InterstitialAvailable()
{
    const DeviceSystem& system = GetDeviceSystem();
    // Both conditions must hold: a phone fails whatever its system version, and so does a tablet
    // before 4.3.
    return system.IsSystemVersionAtLeast("4.3") && system.IsTablet();
}

void* ADInterstitialAd_Native_CreateInterstitial(MonoBoolean autoReload)
{
    // Creation applies the same test scripts can ask for, so on other devices the service is never
    // reached: the script gets a console line and null. The interstitial calls below accept that
    // null.
    if (!ADInterstitialAd_Native_InterstitialAvailable())
    {
        ConsolePrintf("%s\n", "ADInterstitialAd is not available.");
        return nullptr;
    }
    return NativeHandle(GetDeviceAds().CreateInterstitial(autoReload != 0));
}

void ADInterstitialAd_Native_ShowInterstitial(void* ad)
{
    // Null is what a refused creation returned, so a script that did not check it can still make
    // this call without effect.
    if (ad != nullptr)
        GetDeviceAds().ShowInterstitial(HandleOf(ad));
}

void ADInterstitialAd_Native_ReloadInterstitial(void* ad)
{
    if (ad != nullptr)
        GetDeviceAds().ReloadInterstitial(HandleOf(ad));
}

MonoBoolean ADInterstitialAd_Native_InterstitialAdLoaded(void* ad)
{
    // A null ad counts as not loaded; the && keeps the service from being asked about it.
    return ad != nullptr && GetDeviceAds().IsInterstitialLoaded(HandleOf(ad));
}

void ADInterstitialAd_Native_DestroyInterstitial(void* ad)
{
    if (ad != nullptr)
        GetDeviceAds().DestroyInterstitial(HandleOf(ad));
}

// Each row ties a managed method's full name to its function. The name has to match the managed
// declaration letter for letter, and a function added above stays out of scripts' reach until it
// has a row here.
const InternalCallEntry kCalls[] = {
    InternalCall<&ADBannerView_Native_CreateBanner>("KavraEngine.ADBannerView::Native_CreateBanner"),
    InternalCall<&ADBannerView_Native_ShowBanner>("KavraEngine.ADBannerView::Native_ShowBanner"),
    InternalCall<&ADBannerView_INTERNAL_CALL_Native_MoveBanner>(
        "KavraEngine.ADBannerView::INTERNAL_CALL_Native_MoveBanner"),
    InternalCall<&ADBannerView_Native_LayoutBanner>("KavraEngine.ADBannerView::Native_LayoutBanner"),
    InternalCall<&ADBannerView_Native_BannerTypeAvailable>("KavraEngine.ADBannerView::Native_BannerTypeAvailable"),
    InternalCall<&ADBannerView_Native_BannerPosition>("KavraEngine.ADBannerView::Native_BannerPosition"),
    InternalCall<&ADBannerView_Native_BannerSize>("KavraEngine.ADBannerView::Native_BannerSize"),
    InternalCall<&ADBannerView_Native_BannerAdLoaded>("KavraEngine.ADBannerView::Native_BannerAdLoaded"),
    InternalCall<&ADBannerView_Native_BannerAdVisible>("KavraEngine.ADBannerView::Native_BannerAdVisible"),
    InternalCall<&ADBannerView_Native_DestroyBanner>("KavraEngine.ADBannerView::Native_DestroyBanner"),

    InternalCall<&ADInterstitialAd_Native_CreateInterstitial>(
        "KavraEngine.ADInterstitialAd::Native_CreateInterstitial"),
    InternalCall<&ADInterstitialAd_Native_ShowInterstitial>("KavraEngine.ADInterstitialAd::Native_ShowInterstitial"),
    InternalCall<&ADInterstitialAd_Native_ReloadInterstitial>(
        "KavraEngine.ADInterstitialAd::Native_ReloadInterstitial"),
    InternalCall<&ADInterstitialAd_Native_InterstitialAdLoaded>(
        "KavraEngine.ADInterstitialAd::Native_InterstitialAdLoaded"),
    InternalCall<&ADInterstitialAd_Native_InterstitialAvailable>(
        "KavraEngine.ADInterstitialAd::Native_InterstitialAvailable"),
    InternalCall<&ADInterstitialAd_Native_DestroyInterstitial>(
        "KavraEngine.ADInterstitialAd::Native_DestroyInterstitial"),
};
} // namespace

// Stands outside the unnamed namespace because AllBindings.cpp refers to the Ads table by name
// from another translation unit.
KAVRA_INTERNAL_CALL_TABLE(Ads, kCalls);

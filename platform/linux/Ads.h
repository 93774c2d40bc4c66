#pragma once
// Ad banners and interstitials. There is no ad service here: ads never load,
// so a banner is laid out and can be shown but is never visible. Scripts
// hold banners and interstitials by handle; an unknown or destroyed handle
// is ignored.
#include <cstdint>

// The parent view (the game view) in points; the banner's geometry is in
// the same units.
void SetAdParentViewSize(float width, float height);

// Layout -1 places the banner by MoveAdBanner; otherwise bits 0-1 are top
// (0), bottom (1) or centre (2), bits 2-3 left (0), right (1) or centre (2)
// (only the medium rectangle, type 1, is narrower than the view).
uintptr_t CreateAdBanner(int type, int layout);
void ShowAdBanner(uintptr_t banner, bool show);
// Centre x at the parent's middle, centre y at half the banner's height plus
// y times the parent's height; the banner then keeps the user layout.
void MoveAdBanner(uintptr_t banner, float y);
void LayoutAdBanner(uintptr_t banner, int layout);
// Top-left corner and size as fractions of the parent view (0 for a parent
// without size).
bool GetAdBannerRect(uintptr_t banner, float& x, float& y, float& width, float& height);
bool IsAdBannerLoaded(uintptr_t banner);
bool IsAdBannerVisible(uintptr_t banner);
void DestroyAdBanner(uintptr_t banner);

uintptr_t CreateInterstitialAd(bool autoReload);
void ShowInterstitialAd(uintptr_t ad);
void ReloadInterstitialAd(uintptr_t ad);
bool IsInterstitialAdLoaded(uintptr_t ad);
void DestroyInterstitialAd(uintptr_t ad);

int GetLiveAdCount();
void ResetAds();

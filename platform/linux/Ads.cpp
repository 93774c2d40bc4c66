/*
 * Keeps a table of ads in memory, keyed by handle, and works out where a banner would sit in the
 * parent view. Banners and interstitials share the table and are told apart by a flag that lookups
 * check. The public functions that touch the table or the parent size take one mutex and then call
 * unlocked helpers. Geometry is stored in points and turned into fractions of the parent only when
 * a caller asks for the rectangle.
 */
#include "platform/linux/Ads.h"

#include <map>
#include <mutex>

namespace
{
struct Ad
{
    bool interstitial = false;
    int type = 0;
    int layout = 0;
    bool shown = false;
    bool loaded = false; // no ad service: never set
    float centreX = 0, centreY = 0;
    float width = 0, height = 0;
};

// Guards the table, the handle counter and the parent size. It is not recursive, so the helpers
// below expect it to be held and must not lock it themselves.
std::mutex g_Mutex;
std::map<uintptr_t, Ad> g_Ads;
// Handles are counted up from an odd start and never reused, so a stale
// handle never names a newer ad.
uintptr_t g_NextHandle = 0x4101;
float g_ParentWidth = 320, g_ParentHeight = 480;

// Null for an unknown handle and also for one of the other kind. The pointer is good only while
// the lock is held, since a destroy call may erase the entry.
Ad* Find(uintptr_t handle, bool interstitial)
{
    auto it = g_Ads.find(handle);
    return it != g_Ads.end() && it->second.interstitial == interstitial ? &it->second : nullptr;
}

void ApplyLayout(Ad& ad)
{
    ad.width = ad.type == 1 ? 300.0f : g_ParentWidth;
    ad.height = ad.type == 1 ? 250.0f : 50.0f;
    // A negative layout refreshes the size but keeps the centre the caller has set.
    if (ad.layout < 0)
        return;
    // Example: layout 5 is bottom (5 & 3 = 1) and right (5 >> 2 = 1), so type 1 in a 320 x 480
    // parent is centred at (170, 355).
    switch (ad.layout & 3)
    {
    case 0: ad.centreY = ad.height * 0.5f; break;
    case 1: ad.centreY = g_ParentHeight - ad.height * 0.5f; break;
    default: ad.centreY = g_ParentHeight * 0.5f; break;
    }
    switch ((ad.layout >> 2) & 3)
    {
    case 0: ad.centreX = ad.type == 1 ? ad.width * 0.5f : g_ParentWidth * 0.5f; break;
    case 1: ad.centreX = ad.type == 1 ? g_ParentWidth - ad.width * 0.5f : g_ParentWidth * 0.5f; break;
    default: ad.centreX = g_ParentWidth * 0.5f; break;
    }
}

uintptr_t Add(Ad ad)
{
    const uintptr_t handle = g_NextHandle;
    // Steps of two keep handles odd, so none is ever 0.
    g_NextHandle += 2;
    g_Ads[handle] = ad;
    return handle;
}
} // namespace

void SetAdParentViewSize(float width, float height)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (width > 0 && height > 0)
    {
        g_ParentWidth = width;
        g_ParentHeight = height;
    }
}

uintptr_t CreateAdBanner(int type, int layout)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    Ad ad;
    ad.type = type == 1 ? 1 : 0;
    ad.layout = layout;
    ApplyLayout(ad);
    return Add(ad);
}

void ShowAdBanner(uintptr_t banner, bool show)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (Ad* ad = Find(banner, false))
        ad->shown = show;
}

void MoveAdBanner(uintptr_t banner, float y)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (Ad* ad = Find(banner, false))
    {
        ad->centreX = g_ParentWidth * 0.5f;
        // Example: y = 0.5 puts a 50-point banner in a 480-point parent at 25 + 240 = 265.
        ad->centreY = ad->height * 0.5f + y * g_ParentHeight;
        ad->layout = -1;
        ApplyLayout(*ad);
    }
}

void LayoutAdBanner(uintptr_t banner, int layout)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (Ad* ad = Find(banner, false))
    {
        ad->layout = layout;
        ApplyLayout(*ad);
    }
}

bool GetAdBannerRect(uintptr_t banner, float& x, float& y, float& width, float& height)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    // Cleared first, so a failed call leaves zeros in the outputs.
    x = y = width = height = 0;
    const Ad* ad = Find(banner, false);
    if (ad == nullptr || g_ParentWidth <= 0 || g_ParentHeight <= 0)
        return false;
    x = (ad->centreX - ad->width * 0.5f) / g_ParentWidth;
    y = (ad->centreY - ad->height * 0.5f) / g_ParentHeight;
    width = ad->width / g_ParentWidth;
    height = ad->height / g_ParentHeight;
    return true;
}

bool IsAdBannerLoaded(uintptr_t banner)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    const Ad* ad = Find(banner, false);
    return ad && ad->loaded;
}

bool IsAdBannerVisible(uintptr_t banner)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    const Ad* ad = Find(banner, false);
    return ad && ad->shown && ad->loaded;
}

void DestroyAdBanner(uintptr_t banner)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (Find(banner, false))
        g_Ads.erase(banner);
}

uintptr_t CreateInterstitialAd(bool)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    Ad ad;
    ad.interstitial = true;
    return Add(ad);
}

void ShowInterstitialAd(uintptr_t ad)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    // Shown only once loaded, which never happens here.
    if (Ad* found = Find(ad, true))
        found->shown = found->loaded;
}

void ReloadInterstitialAd(uintptr_t)
{
}

bool IsInterstitialAdLoaded(uintptr_t ad)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    const Ad* found = Find(ad, true);
    return found && found->loaded;
}

void DestroyInterstitialAd(uintptr_t ad)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (Find(ad, true))
        g_Ads.erase(ad);
}

int GetLiveAdCount()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return int(g_Ads.size());
}

void ResetAds()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    // The handle counter is left alone, so handles from before the reset stay unknown.
    g_Ads.clear();
}

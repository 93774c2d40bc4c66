/*
 * Keeps the counters, timings and screen memory estimate of a frame. BeginFrameTiming stores one
 * start time, and either End method adds the time elapsed since then to its own total. The two
 * copy methods let one object take over the draw half or the client half of another without
 * touching the rest.
 */
#include "Runtime/gfxdevice/GfxDeviceStats.h"

#include "Runtime/foundation/TimeUtilities.h"

#include <algorithm>
#include <climits>
#include <cstring>

GfxDeviceStats::GfxDeviceStats() : m_StartTime(0), m_ClientFrameTime(0), m_RenderFrameTime(0), m_TimingActive(false)
{
    std::memset(&m_Draw, 0, sizeof(m_Draw));
    std::memset(&m_Client, 0, sizeof(m_Client));
    std::memset(&m_Screen, 0, sizeof(m_Screen));
    m_Screen.width = 64;
    m_Screen.height = 64;
    m_Screen.depthBytes = 4;
    m_Screen.backBufferBytes = 4;
    m_Screen.frontBufferBytes = 4;
    m_Screen.antiAliasing = 0;
    // Matches the formula in SetScreenParams: 4 depth bytes plus 1 * (4 + 4) colour bytes make 12
    // per pixel.
    m_Screen.screenBytes = 64 * 64 * 12;
}

void GfxDeviceStats::SetScreenParams(int width, int height, int backBufferBytes, int depthBytes, int frontBufferBytes,
                                     int samples)
{
    m_Screen.width = width;
    m_Screen.height = height;
    // A negative argument keeps the earlier value, here and in the three tests below.
    if (backBufferBytes >= 0)
        m_Screen.backBufferBytes = backBufferBytes;
    if (depthBytes >= 0)
        m_Screen.depthBytes = depthBytes;
    if (frontBufferBytes >= 0)
        m_Screen.frontBufferBytes = frontBufferBytes;
    if (samples >= 0)
        m_Screen.antiAliasing = samples;
    // Samples multiply the colour buffers but not depth: 1920x1080 with 4 bytes each and 4 samples
    // gives 4 + 4 * 8 = 36 bytes per pixel, 74,649,600 in all. The 64-bit sum is capped before it
    // is narrowed.
    const int64_t bytes = (int64_t)m_Screen.width * m_Screen.height *
                          (m_Screen.depthBytes +
                           std::max(m_Screen.antiAliasing, 1) * (m_Screen.backBufferBytes + m_Screen.frontBufferBytes));
    m_Screen.screenBytes = (int32_t)std::min<int64_t>(bytes, INT32_MAX);
}

void GfxDeviceStats::ResetFrame()
{
    std::memset(&m_Draw, 0, sizeof(m_Draw));
    std::memset(&m_Client, 0, sizeof(m_Client));
}

void GfxDeviceStats::BeginFrameTiming()
{
    m_TimingActive = true;
    m_StartTime = GetTimeSinceStartup();
}

void GfxDeviceStats::EndClientFrameTiming()
{
    m_TimingActive = false;
    m_ClientFrameTime += (float)(GetTimeSinceStartup() - m_StartTime);
}

void GfxDeviceStats::EndRenderTiming()
{
    m_TimingActive = false;
    m_RenderFrameTime += (float)(GetTimeSinceStartup() - m_StartTime);
}

void GfxDeviceStats::CopyDrawStats(const GfxDeviceStats& from)
{
    m_Draw = from.m_Draw;
    m_RenderFrameTime = from.m_RenderFrameTime;
}

void GfxDeviceStats::CopyClientStats(const GfxDeviceStats& from)
{
    m_Client = from.m_Client;
    m_ClientFrameTime = from.m_ClientFrameTime;
}

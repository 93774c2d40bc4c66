#pragma once
// Counts the GL calls the device makes: the test program defines the GL
// functions below itself, counts each call and forwards it to the driver.
#include <cstdint>
#include <string>
#include <vector>

void ResetGLCallCounts();
int GLCallCount(const std::string& name);
// Calls of every counted function since the last reset.
int TotalGLCalls();

// The last glDrawElements / glDrawArrays: mode, count and, for client-memory
// indices, the first indices drawn (up to 12).
struct LastGLDraw
{
    uint32_t mode = 0;
    int count = 0;
    std::vector<uint16_t> firstIndices;
};
const LastGLDraw& GetLastGLDraw();

// Every glTexImage2D / glCompressedTexImage2D since the last reset.
struct GLTexUpload
{
    uint32_t target;
    int level;
    int internalFormat;
    int width;
    int height;
    uint32_t format;
    uint32_t type;
    bool compressed;
};
const std::vector<GLTexUpload>& GetGLTexUploads();

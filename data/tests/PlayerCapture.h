#pragma once
// Helpers of the tests that run kavra-player on a data folder and read the
// frame it captures.
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline bool ReadPNG(const std::string& path, std::vector<uint8_t>& pixels, int& width, int& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    width = (int)image.width;
    height = (int)image.height;
    return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The number of channel values that differ by more than the tolerance.
inline size_t CountDifferingChannels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance)
{
    size_t differing = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        differing += std::abs(int(a[i]) - int(b[i])) > tolerance;
    return differing;
}

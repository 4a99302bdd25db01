// Reads a PNG file row by row with libpng for the export tests: size, colour
// type and chosen pixels, also for pictures wider than Cairo can load.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <csetjmp>
#include <functional>
#include <string>
#include <vector>

struct PngTestPicture {
    bool ok = false;
    long long width = 0;
    long long height = 0;
    bool hasAlpha = false;
};

// Calls `row(y, rgba, width)` for every row (RGBA, 8 bits per channel, alpha 255 for
// opaque pictures). Returns the header; ok is false when libpng refuses.
inline PngTestPicture readPngRows(const std::string& path,
                                  const std::function<void(long long, const uint8_t*, long long)>& row)
{
    PngTestPicture pic;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return pic;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> buffer;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        pic.ok = false;
        return pic;
    }
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_init_io(png, f);
    png_read_info(png, info);
    pic.width = png_get_image_width(png, info);
    pic.height = png_get_image_height(png, info);
    int type = png_get_color_type(png, info);
    pic.hasAlpha = (type & PNG_COLOR_MASK_ALPHA) != 0;
    if (png_get_bit_depth(png, info) != 8 || (type != PNG_COLOR_TYPE_RGB && type != PNG_COLOR_TYPE_RGBA))
        png_error(png, "unexpected format");
    if (!pic.hasAlpha)
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    buffer.resize(size_t(pic.width) * 4);
    for (long long y = 0; y < pic.height; ++y) {
        png_read_row(png, buffer.data(), nullptr);
        if (row)
            row(y, buffer.data(), pic.width);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    pic.ok = true;
    return pic;
}

// The whole picture as RGBA bytes (for small pictures).
struct PngTestImage {
    PngTestPicture header;
    std::vector<uint8_t> rgba;
    const uint8_t* at(long long x, long long y) const { return &rgba[size_t((y * header.width + x) * 4)]; }
};

inline PngTestImage readPng(const std::string& path)
{
    PngTestImage image;
    image.header = readPngRows(path, [&](long long, const uint8_t* row, long long width) {
        image.rgba.insert(image.rgba.end(), row, row + size_t(width) * 4);
    });
    return image;
}

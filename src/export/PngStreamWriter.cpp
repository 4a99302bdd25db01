#include "PngStreamWriter.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>

// libpng reports errors by longjmp; every call into it is guarded by setjmp
// in the function that makes it, and no C++ object with a destructor lives
// across such a call.
struct PngStreamWriter::Handles {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string message;
    FILE* out = nullptr;
    int writeErrno = 0;
};

namespace {

void onPngError(png_structp png, png_const_charp message)
{
    auto* handles = static_cast<std::string*>(png_get_error_ptr(png));
    if (handles)
        *handles = message ? message : "libpng";
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

} // namespace

// Writes through the stream and keeps the system's reason of a failure,
// which libpng itself would reduce to "Write Error".
static void writePngData(png_structp png, png_bytep data, size_t length)
{
    auto* handles = static_cast<PngStreamWriter::Handles*>(png_get_io_ptr(png));
    if (fwrite(data, 1, length, handles->out) != length) {
        handles->writeErrno = errno != 0 ? errno : EIO;
        png_error(png, "Write Error");
    }
}

static void flushPngData(png_structp) {}

namespace {

} // namespace

PngStreamWriter::PngStreamWriter(FILE* out, int width, int height, PngAlpha alpha)
    : mOut(out), mWidth(width), mHeight(height), mAlpha(alpha)
{
}

PngStreamWriter::~PngStreamWriter()
{
    if (mPng) {
        png_destroy_write_struct(&mPng->png, &mPng->info);
        delete mPng;
    }
}

bool PngStreamWriter::begin()
{
    if (mBegun || mWidth <= 0 || mHeight <= 0) {
        mError = "ungültige Bildgröße";
        return false;
    }
    mBegun = true;
    mPng = new Handles;
    mPng->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &mPng->message, onPngError, onPngWarning);
    if (!mPng->png) {
        mError = "libpng";
        mFailed = true;
        return false;
    }
    mPng->info = png_create_info_struct(mPng->png);
    if (!mPng->info) {
        mError = "libpng";
        mFailed = true;
        return false;
    }
    // One spare byte: opaque rows are written four bytes at a time.
    mRowBuffer.resize(static_cast<size_t>(mWidth) * (mAlpha == PngAlpha::Opaque ? 3 : 4) + 1);

    png_structp png = mPng->png;
    png_infop info = mPng->info;
    if (setjmp(png_jmpbuf(png))) {
        mError = mPng->message;
        mFailed = true;
        return false;
    }
    mPng->out = mOut;
    png_set_write_fn(png, mPng, writePngData, flushPngData);
    // Pictures larger than libpng's default limit of a million pixels a side
    // are valid PNG.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    // Diagrams are large flat areas: a fast compression level and the
    // "Sub" filter give small files at a fraction of the default's time.
    png_set_compression_level(png, 3);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(mWidth), static_cast<png_uint_32>(mHeight), 8,
                 mAlpha == PngAlpha::Opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    return true;
}

int PngStreamWriter::writeErrno() const { return mPng ? mPng->writeErrno : 0; }

bool PngStreamWriter::writeArgbRow(const uint32_t* pixels)
{
    if (!mBegun || mFailed)
        return false;
    if (mRow >= mHeight) {
        mError = "zu viele Zeilen";
        mFailed = true;
        return false;
    }
    uint8_t* out = mRowBuffer.data();
    if (mAlpha == PngAlpha::Opaque) {
        for (int x = 0; x < mWidth; ++x) {
            // Over white: each premultiplied channel gains what the alpha
            // leaves uncovered (exactly what painting white behind it gives;
            // no channel can carry into the next, as none exceeds the alpha).
            const uint32_t p = pixels[x];
            const uint32_t q = p + (255 - (p >> 24)) * 0x010101u;
            // A R G B as bytes, shifted so that R G B come first; the fourth
            // byte lands on the next pixel's place (or the buffer's spare
            // byte) and is overwritten.
            const uint32_t rgb = __builtin_bswap32(q) >> 8;
            std::memcpy(out, &rgb, 4);
            out += 3;
        }
    } else {
        for (int x = 0; x < mWidth; ++x) {
            uint32_t p = pixels[x];
            uint32_t a = p >> 24;
            uint32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            if (a != 0 && a != 255) {
                // Cairo stores colours premultiplied by alpha; PNG does not.
                r = (r * 255 + a / 2) / a;
                g = (g * 255 + a / 2) / a;
                b = (b * 255 + a / 2) / a;
            }
            *out++ = static_cast<uint8_t>(r);
            *out++ = static_cast<uint8_t>(g);
            *out++ = static_cast<uint8_t>(b);
            *out++ = static_cast<uint8_t>(a);
        }
    }
    png_structp png = mPng->png;
    if (setjmp(png_jmpbuf(png))) {
        mError = mPng->message;
        mFailed = true;
        return false;
    }
    png_write_row(png, mRowBuffer.data());
    ++mRow;
    return true;
}

bool PngStreamWriter::finish()
{
    if (!mBegun || mFailed)
        return false;
    if (mRow != mHeight) {
        mError = "zu wenige Zeilen";
        mFailed = true;
        return false;
    }
    png_structp png = mPng->png;
    if (setjmp(png_jmpbuf(png))) {
        mError = mPng->message;
        mFailed = true;
        return false;
    }
    png_write_end(png, nullptr);
    return true;
}

// PngStreamWriter: encodes a picture into a PNG stream row by row with libpng,
// so that no more than one row needs to exist at a time. Rows are handed over
// as Cairo ARGB32 data (premultiplied, native byte order) and written as
// 8-bit RGB (opaque) or RGBA. Writes to a stream it does not own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum class PngAlpha { Opaque, Transparent };

class PngStreamWriter {
public:
    // Largest side a PNG may have.
    static constexpr long long MAX_SIDE = 0x7fffffffLL;

    PngStreamWriter(FILE* out, int width, int height, PngAlpha alpha);

    PngAlpha alpha() const { return mAlpha; }
    ~PngStreamWriter();

    // Writes the header. False (with error()) when libpng refuses.
    bool begin();
    // Writes the next row from `width` Cairo ARGB32 pixels (premultiplied).
    // An opaque picture shows them over white, so pixels that are not fully
    // covered blend with the white as if it had been painted behind them.
    // Rows beyond the height are refused.
    bool writeArgbRow(const uint32_t* pixels);
    // Writes the end of the stream; every row must have been written.
    bool finish();

    int rowsWritten() const { return mRow; }
    // errno of a failed write to the stream, 0 when none failed.
    int writeErrno() const;
    const std::string& error() const { return mError; }

    PngStreamWriter(const PngStreamWriter&) = delete;
    PngStreamWriter& operator=(const PngStreamWriter&) = delete;

    // libpng's state, defined with the encoder.
    struct Handles;

private:

    FILE* mOut;
    int mWidth;
    int mHeight;
    PngAlpha mAlpha;
    int mRow = 0;
    bool mBegun = false;
    bool mFailed = false;
    std::string mError;
    std::vector<uint8_t> mRowBuffer;
    Handles* mPng = nullptr;
};

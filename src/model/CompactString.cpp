/*
 * Implements a string that is one pointer: an empty value holds null and allocates nothing, while
 * any other value owns one block with a size_t length header, then the bytes, then a zero. Every
 * way of setting a non-empty text, including copy construction and copy assignment, builds a new
 * block through assign. Moves only hand the pointer over. The readers find the length in the
 * header and the text right after it.
 */
#include "CompactString.h"

#include <cstring>
#include <ostream>

namespace {

// The text starts this many bytes into the block, right after the length.
constexpr std::size_t kHeader = sizeof(std::size_t);

}  // namespace

CompactString::CompactString(const char* text)
{
    assign(text != nullptr ? std::string_view(text) : std::string_view());
}

CompactString::CompactString(const std::string& text)
{
    assign(text);
}

CompactString::CompactString(std::string_view text)
{
    assign(text);
}

CompactString::CompactString(const CompactString& other)
{
    assign(other.view());
}

// The source is left null, which is the empty string, so its destructor frees nothing.
CompactString::CompactString(CompactString&& other) noexcept : mBlock(other.mBlock)
{
    other.mBlock = nullptr;
}

CompactString::~CompactString()
{
    delete[] mBlock;
}

CompactString& CompactString::operator=(const CompactString& other)
{
    if (this != &other) assign(other.view());
    return *this;
}

CompactString& CompactString::operator=(CompactString&& other) noexcept
{
    if (this != &other) {
        delete[] mBlock;
        mBlock = other.mBlock;
        other.mBlock = nullptr;
    }
    return *this;
}

CompactString& CompactString::operator=(const char* text)
{
    assign(text != nullptr ? std::string_view(text) : std::string_view());
    return *this;
}

CompactString& CompactString::operator=(const std::string& text)
{
    assign(text);
    return *this;
}

CompactString& CompactString::operator=(std::string_view text)
{
    assign(text);
    return *this;
}

const char* CompactString::c_str() const noexcept
{
    // Reading through "" when empty is what lets c_str never return null.
    return mBlock != nullptr ? mBlock + kHeader : "";
}

std::size_t CompactString::size() const noexcept
{
    if (mBlock == nullptr) return 0;
    std::size_t length;
    // The header is copied out byte by byte instead of being read through a cast size_t pointer.
    std::memcpy(&length, mBlock, kHeader);
    return length;
}

void CompactString::clear() noexcept
{
    delete[] mBlock;
    mBlock = nullptr;
}

char* CompactString::begin() noexcept
{
    // Both ends are null when empty, so the range is empty and needs no block.
    return mBlock != nullptr ? mBlock + kHeader : nullptr;
}

char* CompactString::end() noexcept
{
    return mBlock != nullptr ? mBlock + kHeader + size() : nullptr;
}

void CompactString::assign(std::string_view text)
{
    // The new block is made before the old one goes, so that assigning a
    // view into this string's own text works.
    char* block = nullptr;
    // Empty text keeps block null: assigning "" frees the old block and allocates nothing.
    if (!text.empty()) {
        const std::size_t length = text.size();
        // For "abc" with an 8-byte size_t this is 8 + 3 + 1 = 12 bytes: the length, then a, b, c,
        // then the zero at index 11.
        block = new char[kHeader + length + 1];
        std::memcpy(block, &length, kHeader);
        std::memcpy(block + kHeader, text.data(), length);
        block[kHeader + length] = '\0';
    }
    delete[] mBlock;
    mBlock = block;
}

std::string operator+(const std::string& a, const CompactString& b)
{
    std::string result(a);
    result += b.view();
    return result;
}

std::string operator+(const CompactString& a, const std::string& b)
{
    std::string result(a.view());
    result += b;
    return result;
}

std::string operator+(const char* a, const CompactString& b)
{
    std::string result(a);
    result += b.view();
    return result;
}

std::string operator+(const CompactString& a, const char* b)
{
    std::string result(a.view());
    result += b;
    return result;
}

std::ostream& operator<<(std::ostream& out, const CompactString& text)
{
    return out << text.view();
}

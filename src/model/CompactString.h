// CompactString: the free texts of diagram objects (names, tooltips, scripts).
// A large diagram holds millions of them and nearly all are empty, so the
// string is a single pointer: null when empty, otherwise one heap block with
// the length and the zero-terminated bytes. It reads like a const
// std::string; assigning replaces the whole text, and the characters may be
// changed in place (not the length).
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

class CompactString {
public:
    CompactString() noexcept = default;
    CompactString(const char* text);
    CompactString(const std::string& text);
    CompactString(std::string_view text);
    CompactString(const CompactString& other);
    CompactString(CompactString&& other) noexcept;
    ~CompactString();

    CompactString& operator=(const CompactString& other);
    CompactString& operator=(CompactString&& other) noexcept;
    // Null counts as "".
    CompactString& operator=(const char* text);
    CompactString& operator=(const std::string& text);
    CompactString& operator=(std::string_view text);

    // Never null: "" when empty.
    const char* c_str() const noexcept;
    const char* data() const noexcept { return c_str(); }
    std::size_t size() const noexcept;
    std::size_t length() const noexcept { return size(); }
    bool empty() const noexcept { return mBlock == nullptr; }
    void clear() noexcept;

    char* begin() noexcept;
    char* end() noexcept;
    const char* begin() const noexcept { return c_str(); }
    const char* end() const noexcept { return c_str() + size(); }

    std::string str() const { return std::string(view()); }
    std::string_view view() const noexcept { return std::string_view(c_str(), size()); }
    operator std::string() const { return str(); }
    operator std::string_view() const noexcept { return view(); }

    friend bool operator==(const CompactString& a, std::string_view b) noexcept { return a.view() == b; }

private:
    void assign(std::string_view text);

    // Length (std::size_t) followed by the bytes and a terminating zero.
    char* mBlock = nullptr;
};

std::string operator+(const std::string& a, const CompactString& b);
std::string operator+(const CompactString& a, const std::string& b);
std::string operator+(const char* a, const CompactString& b);
std::string operator+(const CompactString& a, const char* b);
std::ostream& operator<<(std::ostream& out, const CompactString& text);

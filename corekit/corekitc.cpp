/*
 * Three parts share this file: a debug log that writes whole lines to one stream, a hex-to-integer
 * parser, and a store of translation catalogs read from gettext ".mo" files. A log line is built
 * in a LineBuffer and either written at once or, while the calling thread holds, gathered in a
 * fixed buffer that goes out when the hold ends, when another writer needs the stream, or from a
 * handler when a fatal signal arrives. Translations flow from ckTrLoadDir through ckTrAddMoFile
 * and parseMo into one process-wide State guarded by a mutex, and ckTrD searches it by domain and
 * language, full language before its base. The language is read from the environment on first use
 * unless ckTrSetLanguage set it.
 */
#include "corekitc.h"
#include "SafeFile.h"

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <iterator>
#include <thread>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------
// Debug log

int32_t corekit_debug_filter = 143;
// Null until first used; every writer then falls back to stdout.
FILE* corekit_debug_out = nullptr;

// Held lines go out first so they stay ahead of this text; the result is that of fflush.
int _ckDebug(int type, const char* fmt, ...)
{
    ckDebugReleaseHeld();
    if (!corekit_debug_out)
        corekit_debug_out = stdout;
    switch (type) {
    case CK_DEBUG_WARN:
        fputs("warn: ", corekit_debug_out);
        break;
    case CK_DEBUG_INFO:
        fputs("info: ", corekit_debug_out);
        break;
    case CK_DEBUG_ERROR:
        fputs("error: ", corekit_debug_out);
        break;
    default:
        break;
    }
    va_list args;
    va_start(args, fmt);
    vfprintf(corekit_debug_out, fmt, args);
    va_end(args);
    return fflush(corekit_debug_out);
}

// Writes "YYYY.MM.DD hh:mm:ss.mmm" in local time, so 123456 microseconds end in ".123". When the
// conversion fails, the zeroed fields print the year 1900.
int ckDebugWriteTimestamp(FILE* stream, long long seconds, long microseconds)
{
    time_t when = static_cast<time_t>(seconds);
    struct tm local;
    if (!localtime_r(&when, &local))
        memset(&local, 0, sizeof local);
    fprintf(stream, "%d.%02d.%02d %02d:%02d:%02d.", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour, local.tm_min, local.tm_sec);
    return fprintf(stream, "%03ld", microseconds / 1000);
}

int _ckDebugTS()
{
    ckDebugReleaseHeld();
    if (!corekit_debug_out)
        corekit_debug_out = stdout;
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return ckDebugWriteTimestamp(corekit_debug_out, tv.tv_sec, static_cast<long>(tv.tv_usec));
}

namespace {

// The date and time part of the last timestamp, "YYYY.MM.DD hh:mm:ss.", per
// thread: lines within one second reuse it instead of converting to local time.
struct TimestampCache {
    // -1 matches no real second, so the first call always formats.
    long long seconds = -1;
    int length = 0;
    char text[48];
};
// One per thread, so reading and refreshing it needs no lock.
thread_local TimestampCache tsCache;

// A line buffer on the stack for the usual line, on the heap for long ones.
class LineBuffer {
public:
    // mData starts at the inline array; copying is deleted because a copy would point into the
    // other object's array.
    LineBuffer() = default;
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;
    ~LineBuffer()
    {
        if (mData != mLocal)
            free(mData);
    }
    char* data() { return mData; }
    size_t size() const { return mSize; }
    // Room for `extra` more bytes (plus a terminating NUL); false when memory is short.
    bool reserve(size_t extra)
    {
        // One byte more than needed keeps room for the NUL that vsnprintf writes. Growth doubles
        // or takes the exact need, whichever is larger: with 1024 bytes and 3000 needed, the new
        // capacity is 3001.
        if (mSize + extra + 1 <= mCapacity)
            return true;
        size_t want = mCapacity * 2;
        if (want < mSize + extra + 1)
            want = mSize + extra + 1;
        char* grown = static_cast<char*>(malloc(want));
        if (!grown)
            return false;
        memcpy(grown, mData, mSize);
        if (mData != mLocal)
            free(mData);
        mData = grown;
        mCapacity = want;
        return true;
    }
    void append(const char* text, size_t n)
    {
        // When memory is short the text is dropped and the line goes out without it.
        if (!reserve(n))
            return;
        memcpy(mData + mSize, text, n);
        mSize += n;
    }
    void append(const char* text) { append(text, strlen(text)); }
    void append(char c) { append(&c, 1); }
    void appendInt(int value)
    {
        char digits[16];
        int n = 0;
        // The magnitude is formed in unsigned arithmetic so INT_MIN works: -2147483648 gives
        // 2147483648 without overflow. Digits are collected backwards and copied out in reverse.
        unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
        do {
            digits[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        if (value < 0)
            digits[n++] = '-';
        if (!reserve(static_cast<size_t>(n)))
            return;
        while (n)
            mData[mSize++] = digits[--n];
    }
    // printf-formatted text; on an encoding error nothing is added.
    void appendFormatted(const char* fmt, va_list args)
    {
        va_list again;
        // The copy is needed because the first vsnprintf uses up args.
        va_copy(again, args);
        size_t room = mCapacity - mSize;
        int n = vsnprintf(mData + mSize, room, fmt, args);
        // A result of room or more means the text was cut; n is then its full length, so the
        // buffer grows and the copy formats again.
        if (n >= 0 && static_cast<size_t>(n) >= room) {
            if (reserve(static_cast<size_t>(n)))
                n = vsnprintf(mData + mSize, mCapacity - mSize, fmt, again);
            else
                n = -1;
        }
        va_end(again);
        // mSize counts only the text, not the NUL written after it.
        if (n > 0)
            mSize += static_cast<size_t>(n);
    }

private:
    char mLocal[1024];
    char* mData = mLocal;
    size_t mSize = 0;
    size_t mCapacity = sizeof mLocal;
};

void appendTimestamp(LineBuffer& out)
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    TimestampCache& c = tsCache;
    if (c.seconds != static_cast<long long>(tv.tv_sec)) {
        time_t when = tv.tv_sec;
        struct tm local;
        if (!localtime_r(&when, &local))
            memset(&local, 0, sizeof local);
        int n = snprintf(c.text, sizeof c.text, "%d.%02d.%02d %02d:%02d:%02d.", local.tm_year + 1900,
                         local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        // n is clamped so that a failed or cut snprintf never makes length exceed the text.
        c.length = n < 0 ? 0 : (n < static_cast<int>(sizeof c.text) ? n : static_cast<int>(sizeof c.text) - 1);
        c.seconds = static_cast<long long>(tv.tv_sec);
    }
    out.append(c.text, static_cast<size_t>(c.length));
    // Milliseconds always take three digits: 45678 microseconds give "045".
    const long ms = static_cast<long>(tv.tv_usec) / 1000;
    const char digits[3] = {static_cast<char>('0' + ms / 100), static_cast<char>('0' + ms / 10 % 10),
                            static_cast<char>('0' + ms % 10)};
    out.append(digits, 3);
}

}  // namespace

// ---------------------------------------------------------------------------
// Held lines

namespace {

// A line longer than this is never held and goes straight to the stream.
constexpr size_t kHoldCapacity = 64 * 1024;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Depth of nested holds; read without the lock to keep unheld writing cheap.
std::atomic<int> holdDepth{0};
// Guards the hold's state below; the fatal-signal handler reads it without.
std::mutex holdMutex;
// Only lines from the thread that began the outermost hold are held.
std::thread::id holdOwner;
FILE* holdStream = nullptr;
// volatile because the signal handler reads it.
volatile int holdFd = -1;
char holdBuffer[kHoldCapacity];
// Atomic so that the signal handler reads a whole value.
std::atomic<size_t> holdSize{0};
// Indexed like kFatalSignals; filled by the outermost ckDebugHoldBegin.
struct sigaction holdPreviousActions[std::size(kFatalSignals)];

// Hands the held lines to the stream in one write. Caller holds holdMutex.
void writeHeldLocked()
{
    // The buffer counts as empty again only after its lines were handed to the stream.
    const size_t n = holdSize.load();
    if (n == 0 || holdStream == nullptr)
        return;
    fwrite(holdBuffer, 1, n, holdStream);
    fflush(holdStream);
    holdSize.store(0);
}

// A fatal signal during a hold: the held lines still reach the file (with
// write(2), the only safe way here), then the signal takes its earlier course.
void writeHeldOnSignal(int sig)
{
    // Uses the saved descriptor rather than holdStream, because stdio must not be used inside a
    // signal handler.
    const size_t n = holdSize.load();
    const int fd = holdFd;
    size_t done = 0;
    while (fd >= 0 && done < n) {
        const ssize_t w = ::write(fd, holdBuffer + done, n - done);
        if (w <= 0)
            break;
        done += static_cast<size_t>(w);
    }
    holdSize.store(0);
    // The earlier action is restored before raise; since the handler runs with this signal
    // blocked, the raised signal arrives after the handler returns and takes that earlier action.
    for (size_t i = 0; i < std::size(kFatalSignals); ++i)
        if (kFatalSignals[i] == sig)
            sigaction(sig, &holdPreviousActions[i], nullptr);
    raise(sig);
}

// Takes a finished line while the calling thread holds; false when it must be
// written as usual (after the held lines, which this then writes).
bool holdLine(const char* text, size_t size)
{
    // The relaxed check without the lock keeps the common unheld case cheap; the decision is made
    // again under the lock.
    if (holdDepth.load(std::memory_order_relaxed) == 0)
        return false;
    std::lock_guard<std::mutex> lock(holdMutex);
    // A line is held only when the log stream is still the one the hold began with, the caller is
    // the owning thread, and the line fits the buffer at all.
    if (holdDepth.load() > 0 && holdStream == corekit_debug_out && holdOwner == std::this_thread::get_id() &&
        size <= kHoldCapacity) {
        // A full buffer is written out first to make room: with 60000 bytes held, a 10000-byte
        // line flushes them and starts the buffer anew.
        if (holdSize.load() + size > kHoldCapacity)
            writeHeldLocked();
        const size_t at = holdSize.load();
        memcpy(holdBuffer + at, text, size);
        holdSize.store(at + size);
        return true;
    }
    // Held lines go out before the caller writes its own line, keeping the order.
    writeHeldLocked();
    return false;
}

}  // namespace

// Holds nest; only the outermost begin records the stream, descriptor and owner and installs the
// signal handler.
void ckDebugHoldBegin()
{
    std::lock_guard<std::mutex> lock(holdMutex);
    if (holdDepth.load() == 0) {
        if (!corekit_debug_out)
            corekit_debug_out = stdout;
        // Whatever stdio still buffers precedes the held lines.
        fflush(corekit_debug_out);
        holdStream = corekit_debug_out;
        holdFd = fileno(holdStream);
        holdOwner = std::this_thread::get_id();
        struct sigaction action;
        memset(&action, 0, sizeof action);
        action.sa_handler = writeHeldOnSignal;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(kFatalSignals); ++i)
            sigaction(kFatalSignals[i], &action, &holdPreviousActions[i]);
    }
    holdDepth.fetch_add(1);
}

void ckDebugHoldEnd()
{
    std::lock_guard<std::mutex> lock(holdMutex);
    // An end without a begin is ignored.
    if (holdDepth.load() == 0)
        return;
    // Only the end matching the outermost begin writes the lines and restores the earlier signal
    // actions.
    if (holdDepth.fetch_sub(1) != 1)
        return;
    writeHeldLocked();
    for (size_t i = 0; i < std::size(kFatalSignals); ++i)
        sigaction(kFatalSignals[i], &holdPreviousActions[i], nullptr);
    holdStream = nullptr;
    holdFd = -1;
}

// Writes what is held but keeps the hold in effect.
void ckDebugReleaseHeld()
{
    if (holdDepth.load(std::memory_order_relaxed) == 0)
        return;
    std::lock_guard<std::mutex> lock(holdMutex);
    writeHeldLocked();
}

int ckDebugLineV(int level, const char* file, int line, const char* function, const char* fmt, va_list args)
{
    if (!corekit_debug_out)
        corekit_debug_out = stdout;
    // The whole line is built first so it reaches the stream in one fwrite: timestamp, space,
    // "file:line: ", function, space, level prefix, message and newline, such as "... main.cpp:42:
    // load warn: text".
    LineBuffer b;
    appendTimestamp(b);
    b.append(' ');
    b.append(file ? file : "(null)");
    b.append(':');
    b.appendInt(line);
    b.append(": ", 2);
    b.append(function ? function : "(null)");
    b.append(' ');
    switch (level) {
    case CK_DEBUG_WARN:
        b.append("warn: ", 6);
        break;
    case CK_DEBUG_INFO:
        b.append("info: ", 6);
        break;
    case CK_DEBUG_ERROR:
        b.append("error: ", 7);
        break;
    default:
        break;
    }
    b.appendFormatted(fmt, args);
    b.append('\n');
    // A held line returns 0, since no flush took place.
    if (holdLine(b.data(), b.size()))
        return 0;
    fwrite(b.data(), 1, b.size(), corekit_debug_out);
    return fflush(corekit_debug_out);
}

int ckDebugLine(int level, const char* file, int line, const char* function, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const int result = ckDebugLineV(level, file, line, function, fmt, args);
    va_end(args);
    return result;
}

int ckSetDebugFilter(int filter)
{
    // Only stores the value; the result is always 1.
    corekit_debug_filter = filter;
    return 1;
}

int ckSetDebugOut(FILE* stream)
{
    // Held lines go to the old stream first; afterwards holdLine holds nothing more, since the new
    // stream differs from holdStream.
    ckDebugReleaseHeld();
    corekit_debug_out = stream;
    return 1;
}

// ---------------------------------------------------------------------------
// Hex parsing

static int hexDigitValue(char c)
{
    // -1 marks a character that is not a hex digit.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int ckHexAToInt32(const char* text, int* out)
{
    // Return codes: 1 for null, empty text and success; 2 for more than eight digits, with out
    // untouched; 4 for a character that is not a hex digit.
    if (!text)
        return 1;
    size_t len = strlen(text);
    // The prefix is dropped only when something follows, so "0x" alone is parsed as it is and
    // fails on the x.
    if (len > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text += 2;
        len -= 2;
    }
    if (len == 0)
        return 1;
    if (len > 8)
        return 2;
    // Digits are added from the last to the first; unsigned arithmetic so that
    // eight digits wrap into the sign bit instead of overflowing.
    uint32_t value = 0;
    uint32_t weight = 1;
    *out = 0;
    // out is updated after every digit: "1A" gives 26, "FFFFFFFF" gives -1, and "G1" leaves out at
    // 1 when it returns 4.
    for (size_t i = len; i-- > 0;) {
        int digit = hexDigitValue(text[i]);
        if (digit < 0)
            return 4;
        value += static_cast<uint32_t>(digit) * weight;
        *out = static_cast<int>(value);
        weight *= 16;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Translation catalogs

namespace {

struct Catalog {
    std::unordered_map<std::string, std::string> entries;
};

// mCatalogs owns every catalog; mByDomainLanguage lists borrowed pointers per (domain, language)
// in the order they were added.
struct State {
    std::mutex mMutex;
    std::string mLanguage;
    bool mLanguageSet = false;
    std::string mDefaultDomain;
    std::deque<std::unique_ptr<Catalog>> mCatalogs;
    std::map<std::pair<std::string, std::string>, std::vector<const Catalog*>> mByDomainLanguage;
};

// Created on first use and never destroyed, so that translations handed out
// stay valid until the process ends (also during static destruction).
State& state()
{
    static State* s = new State;
    return *s;
}

// "de_AT" gives "de"; a language without '_' gives an empty base.
std::string baseLanguage(const std::string& language)
{
    size_t pos = language.find('_');
    return pos == std::string::npos ? std::string() : language.substr(0, pos);
}

// Callers hold the mutex.
std::string currentLanguageLocked(State& s)
{
    // Taken from the environment only once, unless ckTrSetLanguage or ckTrReset intervene.
    if (!s.mLanguageSet) {
        s.mLanguage = ckTrSystemLanguage();
        s.mLanguageSet = true;
    }
    return s.mLanguage;
}

const char* lookupLocked(State& s, const std::string& domain, const std::string& language, const char* msgid)
{
    auto it = s.mByDomainLanguage.find({domain, language});
    if (it == s.mByDomainLanguage.end())
        return nullptr;
    // Searched from the newest catalog back, so a catalog added later wins for the same msgid.
    for (auto cat = it->second.rbegin(); cat != it->second.rend(); ++cat) {
        auto entry = (*cat)->entries.find(msgid);
        if (entry != (*cat)->entries.end())
            return entry->second.c_str();
    }
    return nullptr;
}

// Reads the 32-bit words of a ".mo" image in its own byte order, with bounds checks.
class MoReader {
public:
    MoReader(const unsigned char* data, size_t size, bool bigEndian)
        : mData(data), mSize(size), mBigEndian(bigEndian) {}

    bool word(uint64_t offset, uint32_t& value) const
    {
        // Testing offset > mSize first keeps mSize - offset from wrapping around.
        if (offset > mSize || mSize - offset < 4)
            return false;
        const unsigned char* p = mData + offset;
        if (mBigEndian)
            value = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
        else
            value = (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[0]);
        return true;
    }

    // A string table entry: length and offset; the bytes must lie inside the image.
    bool string(uint64_t entry, std::string& text) const
    {
        uint32_t length = 0, offset = 0;
        if (!word(entry, length) || !word(entry + 4, offset))
            return false;
        // The string's end must also lie inside the image, tested the same way without wrapping.
        if (offset > mSize || mSize - offset < length)
            return false;
        const char* begin = reinterpret_cast<const char*>(mData + offset);
        // Cut at the first zero byte: of a plural entry only the first form counts.
        const void* zero = memchr(begin, 0, length);
        size_t used = zero ? static_cast<size_t>(static_cast<const char*>(zero) - begin) : length;
        text.assign(begin, used);
        return true;
    }

private:
    const unsigned char* mData;
    size_t mSize;
    bool mBigEndian;
};

bool headerCharsetAccepted(const std::string& header)
{
    // A header without "charset=" is accepted.
    size_t pos = header.find("charset=");
    if (pos == std::string::npos)
        return true;
    pos += 8;
    size_t end = header.find_first_of(" \n;", pos);
    std::string charset = header.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    for (char& c : charset)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    // "text/plain; charset=UTF-8\n" yields "utf-8" and is accepted; any other charset rejects the
    // whole catalog.
    return charset == "utf-8" || charset == "utf8";
}

bool parseMo(const void* data, size_t size, Catalog& catalog)
{
    if (!data || size < 4)
        return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // The magic is read little-endian; its value tells the byte order of all other words.
    uint32_t magic = uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) |
                     (uint32_t(bytes[3]) << 24);
    bool bigEndian;
    if (magic == 0x950412DEu)
        bigEndian = false;
    else if (magic == 0xDE120495u)
        bigEndian = true;
    else
        return false;

    MoReader reader(bytes, size, bigEndian);
    uint32_t revision = 0, count = 0, idTable = 0, strTable = 0;
    if (!reader.word(4, revision) || !reader.word(8, count) || !reader.word(12, idTable) ||
        !reader.word(16, strTable))
        return false;
    // Only major revision 0 is understood.
    if ((revision >> 16) != 0)
        return false;
    // 64-bit arithmetic: a huge count or offset must not wrap around.
    uint64_t tableBytes = uint64_t(count) * 8;
    // Both tables hold count entries of 8 bytes (length and offset), and both must fit inside the
    // image.
    if (uint64_t(idTable) + tableBytes > size || uint64_t(strTable) + tableBytes > size)
        return false;

    std::string msgid, msgstr;
    for (uint64_t i = 0; i < count; ++i) {
        if (!reader.string(idTable + 8 * i, msgid) || !reader.string(strTable + 8 * i, msgstr))
            return false;
        if (!msgid.empty()) {
            // An empty translation is skipped, so lookup falls back to the msgid; a repeated msgid
            // keeps the later translation.
            if (!msgstr.empty())
                catalog.entries[msgid] = msgstr;
        } else {
            // The header entry: only its character set matters.
            // It is checked on the full translation, not just up to a zero byte.
            uint32_t length = 0, offset = 0;
            reader.word(strTable + 8 * i, length);
            reader.word(strTable + 8 * i + 4, offset);
            std::string header(reinterpret_cast<const char*>(bytes + offset), length);
            if (!headerCharsetAccepted(header))
                return false;
        }
    }
    // Any failure above rejects the catalog as a whole; the caller then discards it.
    return true;
}

}  // namespace

std::string ckTrNormalizeLanguage(const std::string& language)
{
    // Examples: "de-at.UTF-8@euro" gives "de_AT", "EN_us" gives "en_US", and "C.UTF-8" gives an
    // empty string.
    std::string text = language.substr(0, language.find_first_of(".@"));
    if (text.empty() || text == "C" || text == "POSIX")
        return std::string();
    bool region = false;
    for (char& c : text) {
        if (c == '-')
            c = '_';
        if (c == '_') {
            region = true;
            continue;
        }
        if (!region && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (region && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::string ckTrSystemLanguage()
{
    std::string fromLocale;
    // The first variable that is set and non-empty decides, even when it normalizes to nothing.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(name);
        if (value && *value) {
            fromLocale = ckTrNormalizeLanguage(value);
            break;
        }
    }
    // A C/POSIX locale (or none) means no translation, whatever LANGUAGE says.
    if (fromLocale.empty())
        return fromLocale;
    // Only the first entry of LANGUAGE counts: with LANG=de_DE.UTF-8 and LANGUAGE=fr:de the result
    // is "fr".
    const char* list = getenv("LANGUAGE");
    if (list && *list) {
        std::string first(list);
        first = ckTrNormalizeLanguage(first.substr(0, first.find(':')));
        if (!first.empty())
            return first;
    }
    return fromLocale;
}

bool ckTrAddMoData(const std::string& domain, const std::string& language, const void* data, size_t size)
{
    // Parsing happens before the lock is taken; a rejected catalog is freed by its unique_ptr.
    auto catalog = std::make_unique<Catalog>();
    if (!parseMo(data, size, *catalog))
        return false;
    std::string normalized = ckTrNormalizeLanguage(language);
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mMutex);
    // The key uses the normalized language, the same form that currentLanguageLocked and
    // baseLanguage produce.
    s.mByDomainLanguage[{domain, normalized}].push_back(catalog.get());
    s.mCatalogs.push_back(std::move(catalog));
    return true;
}

bool ckTrAddMoFile(const std::string& domain, const std::string& language, const std::string& path)
{
    // Only a regular file up to the size limit, read without blocking; a FIFO,
    // device or directory counts as an unreadable file.
    std::string bytes;
    if (!corekit::ReadRegularFile(path, corekit::kCatalogSizeLimit, bytes).ok())
        return false;
    return ckTrAddMoData(domain, language, bytes.data(), bytes.size());
}

bool ckTrLoadDir(const std::string& domain, const std::string& dir)
{
    std::string language = ckTrGetLanguage();
    if (language.empty())
        return false;
    // For "de_AT" the paths tried are dir + "/de/LC_MESSAGES/" + domain + ".mo" and then the same
    // with "de_AT"; the result is true when at least one was added.
    std::vector<std::string> candidates;
    std::string base = baseLanguage(language);
    if (language.find('_') != std::string::npos)
        candidates.push_back(base);
    candidates.push_back(language);
    bool added = false;
    for (const std::string& lang : candidates) {
        if (lang.empty())
            continue;
        std::string path = dir + "/" + lang + "/LC_MESSAGES/" + domain + ".mo";
        if (ckTrAddMoFile(domain, lang, path))
            added = true;
    }
    return added;
}

void ckTrSetLanguage(const std::string& language)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mMutex);
    // Setting "C" gives an empty language, which turns translation off; catalogs already loaded
    // stay.
    s.mLanguage = ckTrNormalizeLanguage(language);
    s.mLanguageSet = true;
}

std::string ckTrGetLanguage()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mMutex);
    return currentLanguageLocked(s);
}

void ckTrSetDefaultDomain(const std::string& domain)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mMutex);
    s.mDefaultDomain = domain;
}

void ckTrReset()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mMutex);
    // mCatalogs is kept, so pointers handed out by ckTrD stay valid; the language is read from the
    // environment again on next use.
    s.mLanguage.clear();
    s.mDefaultDomain.clear();
    s.mLanguageSet = false;
    s.mByDomainLanguage.clear();
}

const char* ckTrD(const char* domain, const char* msgid)
{
    // Whenever nothing is found, msgid itself is returned, so callers always get a usable string.
    if (!msgid || !*msgid || !domain)
        return msgid;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mMutex);
    std::string language = currentLanguageLocked(s);
    if (language.empty())
        return msgid;
    if (const char* found = lookupLocked(s, domain, language, msgid))
        return found;
    // A full language such as "de_AT" falls back to the catalogs for "de".
    if (language.find('_') != std::string::npos) {
        std::string base = baseLanguage(language);
        if (!base.empty())
            if (const char* found = lookupLocked(s, domain, base, msgid))
                return found;
    }
    return msgid;
}

const char* ckTr(const char* msgid)
{
    // The domain is copied and the lock released before ckTrD, which takes the same non-recursive
    // mutex again.
    std::string domain;
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mMutex);
        domain = s.mDefaultDomain;
    }
    return ckTrD(domain.c_str(), msgid);
}

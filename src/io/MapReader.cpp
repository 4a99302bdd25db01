#include "MapReader.h"

#include <unistd.h>

#include <utf8.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "Connection.h"
#include "ConnectionNode.h"
#include "Map.h"
#include "MapBuilder.h"
#include "MapLayer.h"
#include "SafeFile.h"
#include "Shape.h"
#include "corekit.h"

namespace {

// Reads up to `size` bytes into `buffer`: the count, 0 at the end of the
// input, or -1 with errno set.
using Input = std::function<long(char* buffer, size_t size)>;

// --- bytes ---------------------------------------------------------------------------------

// What a byte means inside a text run or an attribute value.
enum ByteClass : unsigned char {
    kPlain,  // taken as it is
    kLess,   // '<': the end of a text run; refused inside a value
    kAmp,    // '&': a reference
    kQuote,  // a quote: the end of a value when it is the opening one
    kLead,   // first byte of a multi-byte UTF-8 sequence
    kBad,    // a zero or control byte, a byte that starts no UTF-8 sequence, '>'
};

struct ByteTables {
    unsigned char text[256];
    unsigned char value[256];
};

constexpr ByteTables makeTables()
{
    ByteTables t{};
    for (int c = 0; c < 256; ++c) {
        ByteClass k = kPlain;
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') k = kBad;
        if (c == 0x7F) k = kBad;
        if (c >= 0x80) k = (c >= 0xC2 && c <= 0xF4) ? kLead : kBad;
        // The program writes '>' as a reference; a raw one is left to the
        // tree reader.
        if (c == '>') k = kBad;
        if (c == '&') k = kAmp;
        const ByteClass inValue = c == '<' ? kBad : (c == '"' || c == '\'') ? kQuote : k;
        t.text[c] = c == '<' ? kLess : k;
        t.value[c] = inValue;
    }
    return t;
}

constexpr ByteTables kBytes = makeTables();

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Length of the valid UTF-8 sequence at p (its lead byte already known to
// be one), or 0 when the bytes are not one. Beside what UTF-8 forbids
// (overlong forms, surrogates, values beyond U+10FFFF) it refuses the C1
// controls, the byte order mark and U+FFFE and U+FFFF, which the tree reader
// may treat otherwise; such text is left to it.
size_t sequenceLength(const unsigned char* p, const unsigned char* end)
{
    const unsigned c = p[0];
    auto in = [&](size_t i, unsigned low, unsigned high) { return p + i < end && p[i] >= low && p[i] <= high; };
    auto tail = [&](size_t i) { return in(i, 0x80, 0xBF); };
    if (c <= 0xDF) {
        return c >= 0xC2 && tail(1) && !(c == 0xC2 && p[1] < 0xA0) ? 2 : 0;
    }
    if (c <= 0xEF) {
        const bool ok = c == 0xE0 ? in(1, 0xA0, 0xBF) : c == 0xED ? in(1, 0x80, 0x9F) : tail(1);
        if (!ok || !tail(2)) return 0;
        if (c == 0xEF && ((p[1] == 0xBF && p[2] >= 0xBE) || (p[1] == 0xBB && p[2] == 0xBF))) return 0;
        return 3;
    }
    const bool ok = c == 0xF0 ? in(1, 0x90, 0xBF) : c == 0xF4 ? in(1, 0x80, 0x8F) : (c < 0xF4 && tail(1));
    return ok && tail(2) && tail(3) ? 4 : 0;
}

// Decodes the reference at p ('&') that ends before `end` into `out` (when not
// null) and returns the byte after its ';', or null for anything but the five
// XML entities and plain decimal or hexadecimal character references of
// printable characters.
const char* reference(const char* p, const char* end, std::string* out)
{
    const char* semicolon = static_cast<const char*>(std::memchr(p, ';', std::min<size_t>(static_cast<size_t>(end - p), 12)));
    if (semicolon == nullptr) return nullptr;
    const char* name = p + 1;
    const size_t length = static_cast<size_t>(semicolon - name);
    char plain = 0;
    if (length == 3 && std::memcmp(name, "amp", 3) == 0) plain = '&';
    else if (length == 2 && std::memcmp(name, "lt", 2) == 0) plain = '<';
    else if (length == 2 && std::memcmp(name, "gt", 2) == 0) plain = '>';
    else if (length == 4 && std::memcmp(name, "quot", 4) == 0) plain = '"';
    else if (length == 4 && std::memcmp(name, "apos", 4) == 0) plain = '\'';
    if (plain != 0) {
        if (out != nullptr) *out += plain;
        return semicolon + 1;
    }
    if (length < 2 || name[0] != '#') return nullptr;
    unsigned long cp = 0;
    const bool hex = name[1] == 'x';
    const char* digit = name + (hex ? 2 : 1);
    if (digit == semicolon || semicolon - digit > 6 || (!hex && *digit == '0')) return nullptr;
    for (; digit < semicolon; ++digit) {
        const char c = *digit;
        unsigned value;
        if (c >= '0' && c <= '9') value = static_cast<unsigned>(c - '0');
        else if (hex && c >= 'a' && c <= 'f') value = static_cast<unsigned>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F') value = static_cast<unsigned>(c - 'A' + 10);
        else return nullptr;
        cp = cp * (hex ? 16 : 10) + value;
    }
    const bool printable = cp >= 0x20 && !(cp >= 0x7F && cp <= 0x9F) && !(cp >= 0xD800 && cp <= 0xDFFF) &&
                           cp != 0xFEFF && cp != 0xFFFE && cp != 0xFFFF && cp <= 0x10FFFF;
    if (!printable) return nullptr;
    if (out != nullptr) utf8::unchecked::append(static_cast<utf8::uint32_t>(cp), std::back_inserter(*out));
    return semicolon + 1;
}

// Checks the bytes from p up to the first byte of class `stop` (or `end`)
// against `table`, decoding them into `out` when it is not null. Returns the
// stopping byte's address (`end` when there is none), or null when a byte or
// reference is refused.
const char* takeRun(const char* p, const char* end, const unsigned char* table, unsigned char stop, char quote,
                    std::string* out)
{
    while (p < end) {
        const char* run = p;
        while (p < end && table[static_cast<unsigned char>(*p)] == kPlain) ++p;
        if (out != nullptr && p > run) out->append(run, static_cast<size_t>(p - run));
        if (p == end) break;
        const unsigned char k = table[static_cast<unsigned char>(*p)];
        if (k == stop && (k != kQuote || *p == quote)) return p;
        if (k == kQuote) {
            if (out != nullptr) *out += *p;
            ++p;
        } else if (k == kAmp) {
            p = reference(p, end, out);
            if (p == nullptr) return nullptr;
        } else if (k == kLead) {
            const size_t n = sequenceLength(reinterpret_cast<const unsigned char*>(p),
                                            reinterpret_cast<const unsigned char*>(end));
            if (n == 0) return nullptr;
            if (out != nullptr) out->append(p, n);
            p += n;
        } else {
            return nullptr;
        }
    }
    return end;
}

// --- what the reader keeps of the elements ---------------------------------------------------

// Values of the attributes of one element that the loader reads, by position
// in the element's name list; `present` has bit i set when value i was given.
template <size_t N> struct Values {
    std::string value[N];
    unsigned present = 0;
    const char* get(size_t i) const { return (present >> i) & 1u ? value[i].c_str() : nullptr; }
};

const char* const kVertexNames[] = {"Id", "X", "Y"};
const char* const kPointNames[] = {"Id", "Name", "Edge", "Percent"};
const char* const kConnectionNames[] = {"Id", "Name", "BorderRed", "BorderGreen", "BorderBlue"};
const char* const kEndNames[] = {"ShapeId", "Id"};

// What an element is to the reader.
enum class Role : unsigned char {
    Root,
    Shape,
    VertexList,  // the first Nodes of a Shape
    PointList,   // the first ConnectionNodes of a Shape
    Vertex,
    Point,
    Connection,
    EndList,     // the first ConnectionNodes of a Connection
    End,
    Script,      // the first MapInitScript
    Other,       // read for well-formedness only
};

struct Frame {
    Role role;
    unsigned nameLength;
};

// The character data of an element as the tree reader takes it: the first
// run of text before the first child element that is not a comment.
enum class TextState : unsigned char { Pending, Taken, None };

// Connections wait in blocks of memory until the end of the file: per
// connection a field mask, the number of ends (0, 1 or 2 for two or more)
// and the present fields' texts, each ended by a zero byte.
class ConnectionStore {
public:
    static constexpr size_t kFields = 10;  // id, name, three colours, caption, two ends of two fields

    void add(const std::string* const fields[kFields], unsigned present, unsigned ends)
    {
        size_t size = 2;
        for (size_t i = 0; i < kFields; ++i) {
            if ((present >> i) & 1u) size += fields[i]->size() + 1;
        }
        char* record = allocate(size);
        record[0] = static_cast<char>(present & 0xFF);
        record[1] = static_cast<char>(((present >> 8) & 0x3) | (ends << 2));
        char* q = record + 2;
        for (size_t i = 0; i < kFields; ++i) {
            if ((present >> i) & 1u) {
                std::memcpy(q, fields[i]->data(), fields[i]->size());
                q += fields[i]->size();
                *q++ = '\0';
            }
        }
        mRecords.push_back(record);
    }

    size_t size() const { return mRecords.size(); }

    // The builder's view of record i; the texts live as long as the store.
    void entry(size_t i, ConnectionEntry& entry) const
    {
        const unsigned char* record = reinterpret_cast<const unsigned char*>(mRecords[i]);
        const unsigned present = record[0] | ((record[1] & 0x3u) << 8);
        const char* text = mRecords[i] + 2;
        const char* fields[kFields];
        for (size_t f = 0; f < kFields; ++f) {
            fields[f] = nullptr;
            if ((present >> f) & 1u) {
                fields[f] = text;
                text += std::strlen(text) + 1;
            }
        }
        entry.id = fields[0];
        entry.name = fields[1];
        entry.borderRed = fields[2];
        entry.borderGreen = fields[3];
        entry.borderBlue = fields[4];
        entry.caption = fields[5];
        entry.endCount = record[1] >> 2;
        entry.ends[0] = EndEntry{fields[6], fields[7]};
        entry.ends[1] = EndEntry{fields[8], fields[9]};
    }

    // Record i has been built: the blocks that hold only records up to i
    // are freed, so that the texts do not add to the peak while the
    // connections are made. Records are taken in order.
    void taken(size_t i)
    {
        const char* next = i + 1 < mRecords.size() ? mRecords[i + 1] : nullptr;
        while (mFirstHeld < mBlocks.size()) {
            const char* start = mBlocks[mFirstHeld].first.get();
            if (next != nullptr && next >= start && next < start + mBlocks[mFirstHeld].second) break;
            mBlocks[mFirstHeld].first.reset();
            ++mFirstHeld;
        }
    }

private:
    char* allocate(size_t size)
    {
        if (mBlocks.empty() || mFree < size) {
            const size_t blockSize = std::max<size_t>(size, kBlockSize);
            mBlocks.emplace_back(std::unique_ptr<char[]>(new char[blockSize]), blockSize);
            mNext = mBlocks.back().first.get();
            mFree = blockSize;
        }
        char* record = mNext;
        mNext += size;
        mFree -= size;
        return record;
    }

    static constexpr size_t kBlockSize = 1 << 20;
    // The blocks with their sizes; those before mFirstHeld are freed.
    std::vector<std::pair<std::unique_ptr<char[]>, size_t>> mBlocks;
    size_t mFirstHeld = 0;
    std::vector<const char*> mRecords;
    char* mNext = nullptr;
    size_t mFree = 0;
};

// --- the pass over the file ------------------------------------------------------------------

class StreamLoad {
public:
    enum class Stop { None, HandOver, ReadFailed, Cancelled };

    StreamLoad(Map& map, const Input& input, std::uint64_t total, std::uint64_t limit,
               const std::function<bool(double)>& progress, size_t bufferSize, size_t pieceSize)
        : mBuilder(map),
          mInput(input),
          mTotal(total),
          mLimit(limit),
          mProgress(progress),
          mPieceSize(std::max<size_t>(pieceSize, 1))
    {
        mBuffer.resize(std::max<size_t>(bufferSize, 16));
    }

    Stop run();

    bool elementsLeftOut() const { return mElementsLeftOut; }
    const std::string& reason() const { return mReason; }
    const corekit::FileResult& failure() const { return mFailure; }

private:
    enum class Step { Done, More, Stop };

    Step handOver(const std::string& reason)
    {
        mStop = Stop::HandOver;
        mReason = reason;
        return Step::Stop;
    }
    bool report(double share)
    {
        // Whatever the progress display writes comes after the lines so far.
        ckDebugReleaseHeld();
        if (mProgress && !mProgress(std::min(share, 1.0))) {
            mStop = Stop::Cancelled;
            return false;
        }
        return true;
    }

    bool fill();
    Step text();
    Step markup();
    Step comment(const char* p, const char* end);
    Step declaration(const char* p, const char* end);
    Step endTag(const char* p, const char* end);
    Step startTag(const char* p, const char* end);
    // The value of the attribute `name` of an element in `role`: where it goes
    // (null when the reader does not keep it). Null with mStop set when the
    // attribute is given twice.
    std::string* target(Role role, const char* name, size_t length, bool& refused);
    void open(Role role, const char* name, size_t length);
    Step close();
    Step endShape();
    void endConnection();
    bool finish();

    MapBuilder mBuilder;
    const Input& mInput;
    const std::uint64_t mTotal;
    const std::uint64_t mLimit;
    const std::function<bool(double)>& mProgress;
    const size_t mPieceSize;

    std::vector<char> mBuffer;
    size_t mPos = 0;
    size_t mEnd = 0;
    std::uint64_t mOffset = 0;  // file offset of mBuffer[0]
    std::uint64_t mRead = 0;
    bool mEof = false;

    Stop mStop = Stop::None;
    std::string mReason;
    corekit::FileResult mFailure;
    bool mElementsLeftOut = false;

    std::vector<Frame> mFrames;
    std::string mNames;  // the open elements' names, one after the other
    bool mRootClosed = false;
    bool mDeclared = false;  // the file begins with an XML declaration
    // Unknown attribute names of the start tag being read (they point into the buffer).
    std::vector<std::pair<const char*, size_t>> mOtherNames;
    unsigned mHint = 0;

    TextState mTextState = TextState::None;
    std::string mText;

    Values<kShapeAttributeCount> mShape;
    bool mVertexListSeen = false;
    bool mPointListSeen = false;
    std::vector<Values<3>> mVertices;
    size_t mVertexCount = 0;
    std::vector<Values<4>> mPoints;
    size_t mPointCount = 0;
    ShapeEntry mShapeEntry;

    Values<5> mConnection;
    bool mEndListSeen = false;
    unsigned mEndCount = 0;
    Values<2> mEnds[2];
    ConnectionStore mConnections;

    bool mScriptSeen = false;
    bool mScriptHasText = false;
    std::string mScript;
};

bool StreamLoad::fill()
{
    if (mPos > 0) {
        std::memmove(mBuffer.data(), mBuffer.data() + mPos, mEnd - mPos);
        mEnd -= mPos;
        mOffset += mPos;
        mPos = 0;
    }
    if (mEnd == mBuffer.size()) {
        mBuffer.resize(mBuffer.size() * 2);
    }
    const size_t room = std::min(mPieceSize, mBuffer.size() - mEnd);
    long n;
    do {
        n = mInput(mBuffer.data() + mEnd, room);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        mFailure.status = corekit::FileStatus::SystemError;
        mFailure.error = errno;
        mStop = Stop::ReadFailed;
        return false;
    }
    if (n == 0) {
        mEof = true;
        return true;
    }
    mEnd += static_cast<size_t>(n);
    mRead += static_cast<std::uint64_t>(n);
    if (mRead > mLimit) {
        mFailure.status = corekit::FileStatus::TooLarge;
        mFailure.limit = mLimit;
        mStop = Stop::ReadFailed;
        return false;
    }
    // Reading and building the shapes is most of the work; the connections
    // are built at the end.
    return report(mTotal > 0 ? 0.9 * static_cast<double>(mRead) / static_cast<double>(mTotal) : 0.9);
}

StreamLoad::Stop StreamLoad::run()
{
    for (;;) {
        if (mPos == mEnd) {
            if (mEof) break;
            if (!fill()) return mStop;
            continue;
        }
        const Step step = mBuffer[mPos] == '<' ? markup() : text();
        if (step == Step::Stop) return mStop;
        if (step == Step::More) {
            if (mEof) {
                handOver("the file ends inside markup or text");
                return mStop;
            }
            if (!fill()) return mStop;
        }
    }
    if (!mRootClosed) {
        handOver(mFrames.empty() ? "no root element" : "the root element is not closed");
        return mStop;
    }
    if (!finish()) return mStop;
    return Stop::None;
}

StreamLoad::Step StreamLoad::text()
{
    const char* p = mBuffer.data() + mPos;
    const char* end = mBuffer.data() + mEnd;
    const char* less = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
    if (less == nullptr) {
        if (!mEof) return Step::More;
        less = end;
    }
    if (mFrames.empty()) {
        // Outside the root element only blanks may stand.
        for (const char* q = p; q < less; ++q) {
            if (!isBlank(*q)) return handOver("text outside the root element");
        }
        if (mOffset + mPos == 0) return handOver("the file does not begin with markup");
    } else {
        if (less == end) return handOver("the root element is not closed");
        const Role role = mFrames.back().role;
        const bool wanted = mTextState == TextState::Pending &&
                            (role == Role::Shape || role == Role::Connection || role == Role::Script);
        std::string* out = nullptr;
        if (wanted) {
            mText.clear();
            out = &mText;
        }
        if (takeRun(p, less, kBytes.text, kLess, 0, out) != less) {
            return handOver("text with a byte or reference the reader does not take");
        }
        if (wanted) mTextState = TextState::Taken;
    }
    mPos = static_cast<size_t>(less - mBuffer.data());
    return Step::Done;
}

StreamLoad::Step StreamLoad::markup()
{
    const char* p = mBuffer.data() + mPos;
    const char* end = mBuffer.data() + mEnd;
    if (end - p < 4 && !mEof) return Step::More;
    if (end - p < 2) return handOver("the file ends inside markup");
    switch (p[1]) {
    case '!':
        if (end - p >= 4 && std::memcmp(p, "<!--", 4) == 0) return comment(p, end);
        return handOver("CDATA or a document type");
    case '?':
        return declaration(p, end);
    case '/':
        return endTag(p, end);
    default:
        return startTag(p, end);
    }
}

StreamLoad::Step StreamLoad::comment(const char* p, const char* end)
{
    const char* body = p + 4;
    const void* close = memmem(body, static_cast<size_t>(end - body), "-->", 3);
    if (close == nullptr) return Step::More;
    const char* closing = static_cast<const char*>(close);
    // The reader takes comments of plain text: no "--", no markup characters.
    if (memmem(body, static_cast<size_t>(closing - body), "--", 2) != nullptr ||
        takeRun(body, closing, kBytes.text, kAmp, 0, nullptr) != closing) {
        return handOver("a comment with markup characters");
    }
    // Without a declaration the tree reader takes nothing but the root element.
    if (mFrames.empty() && !mDeclared) {
        return handOver("a comment outside the root element without an XML declaration");
    }
    mPos = static_cast<size_t>(closing + 3 - mBuffer.data());
    return Step::Done;
}

StreamLoad::Step StreamLoad::declaration(const char* p, const char* end)
{
    if (mOffset + mPos != 0) return handOver("a processing instruction");
    const void* close = memmem(p + 2, static_cast<size_t>(end - p - 2), "?>", 2);
    if (close == nullptr) return Step::More;
    const char* closing = static_cast<const char*>(close);
    if (closing - p < 6 || std::memcmp(p, "<?xml", 5) != 0 || !isBlank(p[5])) {
        return handOver("a processing instruction");
    }
    for (const char* q = p + 5; q < closing; ++q) {
        const unsigned char c = static_cast<unsigned char>(*q);
        if (c >= 0x7F || c == '<' || c == '>' || c == '&' || (c < 0x20 && !isBlank(*q))) {
            return handOver("an unusual XML declaration");
        }
    }
    mDeclared = true;
    mPos = static_cast<size_t>(closing + 2 - mBuffer.data());
    return Step::Done;
}

StreamLoad::Step StreamLoad::endTag(const char* p, const char* end)
{
    if (mFrames.empty()) return handOver("an end tag outside the root element");
    const size_t length = mFrames.back().nameLength;
    if (static_cast<size_t>(end - p) < length + 3) return mEof ? handOver("the file ends in an end tag") : Step::More;
    const char* name = mNames.data() + mNames.size() - length;
    if (std::memcmp(p + 2, name, length) != 0 || p[2 + length] != '>') {
        return handOver("an end tag that does not match");
    }
    mPos = static_cast<size_t>(p + 3 + length - mBuffer.data());
    return close();
}

std::string* StreamLoad::target(Role role, const char* name, size_t length, bool& refused)
{
    // An attribute the reader does not keep: only checked against the other
    // names of the tag.
    auto other = [&]() -> std::string* {
        for (const auto& [otherName, otherLength] : mOtherNames) {
            if (otherLength == length && std::memcmp(otherName, name, length) == 0) {
                refused = true;
                return nullptr;
            }
        }
        mOtherNames.emplace_back(name, length);
        return nullptr;
    };
    auto find = [&](const char* const* names, size_t count, auto& values) -> std::string* {
        // Attributes come in the order the program writes them; the one after
        // the last found is tried first.
        for (size_t k = 0; k < count; ++k) {
            const size_t i = (mHint + k) % count;
            if (std::strlen(names[i]) == length && std::memcmp(names[i], name, length) == 0) {
                mHint = static_cast<unsigned>(i + 1);
                if ((values.present >> i) & 1u) {
                    refused = true;
                    return nullptr;
                }
                values.present |= 1u << i;
                values.value[i].clear();
                return &values.value[i];
            }
        }
        return other();
    };
    switch (role) {
    case Role::Shape:
        return find(kShapeAttributeNames, kShapeAttributeCount, mShape);
    case Role::Vertex:
        return find(kVertexNames, 3, mVertices[mVertexCount - 1]);
    case Role::Point:
        return find(kPointNames, 4, mPoints[mPointCount - 1]);
    case Role::Connection:
        return find(kConnectionNames, 5, mConnection);
    case Role::End:
        if (mEndCount <= 2) return find(kEndNames, 2, mEnds[mEndCount - 1]);
        return other();
    default:
        return other();
    }
}

// The role of a new element below the innermost open one, and what the
// reader starts for it.
void StreamLoad::open(Role role, const char* name, size_t length)
{
    mFrames.push_back(Frame{role, static_cast<unsigned>(length)});
    mNames.append(name, length);
    mHint = 0;
    switch (role) {
    case Role::Shape:
        mShape.present = 0;
        mVertexListSeen = mPointListSeen = false;
        mVertexCount = mPointCount = 0;
        mTextState = TextState::Pending;
        break;
    case Role::Connection:
        mConnection.present = 0;
        mEnds[0].present = mEnds[1].present = 0;
        mEndListSeen = false;
        mEndCount = 0;
        mTextState = TextState::Pending;
        break;
    case Role::Script:
        mTextState = TextState::Pending;
        break;
    case Role::Vertex:
        if (mVertexCount == mVertices.size()) mVertices.emplace_back();
        mVertices[mVertexCount++].present = 0;
        break;
    case Role::Point:
        if (mPointCount == mPoints.size()) mPoints.emplace_back();
        mPoints[mPointCount++].present = 0;
        break;
    case Role::End:
        if (mEndCount < 3) ++mEndCount;
        break;
    default:
        break;
    }
}

StreamLoad::Step StreamLoad::startTag(const char* p, const char* end)
{
    const char* close = static_cast<const char*>(std::memchr(p, '>', static_cast<size_t>(end - p)));
    if (close == nullptr) return Step::More;

    const char* name = p + 1;
    const char* q = name;
    if (!isNameStart(*q)) return handOver("an unusual element name");
    while (q < close && isNameChar(*q)) ++q;
    const size_t nameLength = static_cast<size_t>(q - name);

    // The element's role follows from its name and its parent.
    Role role = Role::Other;
    auto is = [&](const char* expected) {
        return std::strlen(expected) == nameLength && std::memcmp(expected, name, nameLength) == 0;
    };
    if (mFrames.empty()) {
        if (mRootClosed) return handOver("a second root element");
        if (!is("Map")) return handOver("the root element is not Map");
        role = Role::Root;
    } else {
        const Role parent = mFrames.back().role;
        if (parent == Role::Shape || parent == Role::Connection || parent == Role::Script) {
            // A child element ends the search for the parent's character data.
            if (mTextState == TextState::Pending) mTextState = TextState::None;
        }
        switch (parent) {
        case Role::Root:
            if (is("Shape")) role = Role::Shape;
            else if (is("Connection")) role = Role::Connection;
            else if (is("MapInitScript") && !mScriptSeen) {
                role = Role::Script;
                mScriptSeen = true;
            }
            break;
        case Role::Shape:
            if (is("Nodes") && !mVertexListSeen) {
                role = Role::VertexList;
                mVertexListSeen = true;
            } else if (is("ConnectionNodes") && !mPointListSeen) {
                role = Role::PointList;
                mPointListSeen = true;
            }
            break;
        case Role::VertexList:
            if (is("Node")) role = Role::Vertex;
            break;
        case Role::PointList:
            if (is("Node")) role = Role::Point;
            break;
        case Role::Connection:
            if (is("ConnectionNodes") && !mEndListSeen) {
                role = Role::EndList;
                mEndListSeen = true;
            }
            break;
        case Role::EndList:
            if (is("Node")) role = Role::End;
            break;
        default:
            break;
        }
    }
    if (mFrames.size() >= 64) return handOver("elements nested too deeply");
    open(role, name, nameLength);

    // Attributes: blanks, name, '=', a quoted value; then '>' or "/>".
    mOtherNames.clear();
    bool empty = false;
    for (;;) {
        const char* blank = q;
        while (q < close && isBlank(*q)) ++q;
        if (q == close) break;
        if (*q == '/') {
            if (q + 1 != close) return handOver("an unusual start tag");
            empty = true;
            break;
        }
        if (q == blank || !isNameStart(*q)) return handOver("an unusual attribute");
        const char* attribute = q;
        while (q < close && isNameChar(*q)) ++q;
        const size_t attributeLength = static_cast<size_t>(q - attribute);
        if (q + 1 >= close || *q != '=' || (q[1] != '"' && q[1] != '\'')) {
            return handOver("an unusual attribute");
        }
        const char quote = q[1];
        q += 2;
        bool refused = false;
        std::string* value = target(role, attribute, attributeLength, refused);
        if (refused) return handOver("an attribute given twice");
        q = takeRun(q, close, kBytes.value, kQuote, quote, value);
        if (q == nullptr || q == close) return handOver("an attribute value the reader does not take");
        ++q;
    }
    mPos = static_cast<size_t>(close + 1 - mBuffer.data());
    return empty ? this->close() : Step::Done;
}

StreamLoad::Step StreamLoad::close()
{
    const Frame frame = mFrames.back();
    mFrames.pop_back();
    mNames.resize(mNames.size() - frame.nameLength);
    switch (frame.role) {
    case Role::Root:
        mRootClosed = true;
        break;
    case Role::Shape:
        return endShape();
    case Role::Connection:
        endConnection();
        break;
    case Role::Script:
        mScriptHasText = mTextState == TextState::Taken;
        if (mScriptHasText) mScript.swap(mText);
        mTextState = TextState::None;
        break;
    default:
        break;
    }
    return Step::Done;
}

StreamLoad::Step StreamLoad::endShape()
{
    ShapeEntry& entry = mShapeEntry;
    for (int i = 0; i < kShapeAttributeCount; ++i) {
        entry.attributes[i] = mShape.get(static_cast<size_t>(i));
    }
    entry.caption = mTextState == TextState::Taken ? mText.c_str() : nullptr;
    mTextState = TextState::None;
    entry.vertices.resize(mVertexCount);
    for (size_t i = 0; i < mVertexCount; ++i) {
        const Values<3>& v = mVertices[i];
        entry.vertices[i] = VertexEntry{v.get(0), v.get(1), v.get(2)};
    }
    entry.points.resize(mPointCount);
    for (size_t i = 0; i < mPointCount; ++i) {
        const Values<4>& v = mPoints[i];
        entry.points[i] = PointEntry{v.get(0), v.get(1), v.get(2), v.get(3)};
    }
    std::string fault;
    if (mBuilder.checkShape(entry, fault) != MapBuilder::ShapeVerdict::Usable) {
        // The tree reader reports it.
        return handOver("a shape the loader leaves out");
    }
    mBuilder.buildShape(entry);
    return Step::Done;
}

void StreamLoad::endConnection()
{
    const std::string* fields[ConnectionStore::kFields] = {
        &mConnection.value[0], &mConnection.value[1], &mConnection.value[2], &mConnection.value[3],
        &mConnection.value[4], &mText, &mEnds[0].value[0], &mEnds[0].value[1], &mEnds[1].value[0],
        &mEnds[1].value[1],
    };
    unsigned present = mConnection.present;
    if (mTextState == TextState::Taken) present |= 1u << 5;
    present |= (mEnds[0].present & 3u) << 6;
    present |= (mEnds[1].present & 3u) << 8;
    mConnections.add(fields, present, std::min(mEndCount, 2u));
    mTextState = TextState::None;
}

bool StreamLoad::finish()
{
    // Connections in file order, once every shape exists.
    ConnectionEntry entry;
    const size_t count = mConnections.size();
    for (size_t i = 0; i < count; ++i) {
        if (i % 1024 == 1023 && !report(0.9 + 0.1 * static_cast<double>(i) / static_cast<double>(count))) {
            return false;
        }
        mConnections.entry(i, entry);
        if (!mBuilder.addConnection(entry)) mElementsLeftOut = true;
        mConnections.taken(i);
    }
    if (mScriptSeen && !mBuilder.setScript(mScriptHasText ? mScript.c_str() : nullptr)) {
        mElementsLeftOut = true;
    }
    return true;
}

// Everything a load added to the map, to be taken back when it does not end
// well: the objects beyond the lists' former ends, the id counter, the
// modified flag, the script and the file problem.
class Rollback {
public:
    explicit Rollback(Map& map)
        : mMap(map),
          mLayer(map.mMapLayer[static_cast<size_t>(map.mCurrentMapLayer)]),
          mShapes(mLayer->mShapes.size()),
          mConnections(mLayer->mConnections.size()),
          mIdCounter(map.mIdMgr->mIdCounter),
          mModified(map.mModified),
          mScript(map.mMapInitScript),
          mFileError(map.mFileError)
    {
    }

    void undo()
    {
        std::vector<Connection*>& connections = mLayer->mConnections;
        for (size_t i = mConnections; i < connections.size(); ++i) {
            Connection* connection = connections[i];
            for (ConnectionNode* end : connection->mConnectionNodes) {
                if (end != nullptr && end->mParentShape != nullptr) end->mParentShape->mConnectionCount--;
            }
            mMap.unindexObject(connection);
            delete connection;
        }
        connections.resize(mConnections);
        std::vector<Shape*>& shapes = mLayer->mShapes;
        for (size_t i = mShapes; i < shapes.size(); ++i) {
            mMap.unindexObject(shapes[i]);
            delete shapes[i];
        }
        shapes.resize(mShapes);
        mMap.mIdMgr->mIdCounter = mIdCounter;
        mMap.mModified = mModified;
        mMap.mMapInitScript.swap(mScript);
        mMap.mFileError.swap(mFileError);
        mMap.changed();
    }

private:
    Map& mMap;
    MapLayer* mLayer;
    size_t mShapes;
    size_t mConnections;
    long mIdCounter;
    bool mModified;
    std::string mScript;
    std::string mFileError;
};

}  // namespace

MapReader::MapReader(Map& map) : mMap(map) {}

MapReader::Outcome MapReader::readFile(const char* path)
{
    mFailureReason.clear();
    std::uint64_t total = 0;
    corekit::FileResult failure;
    const int fd = corekit::OpenRegularForReading(path, corekit::kDiagramSizeLimit, failure, total);
    if (fd < 0) {
        mFailureReason = failure.reason();
        return Outcome::ReadFailed;
    }
    const Input input = [fd](char* buffer, size_t size) { return static_cast<long>(::read(fd, buffer, size)); };
    Outcome outcome;
    try {
        outcome = read(input, total, corekit::kDiagramSizeLimit);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return outcome;
}

MapReader::Outcome MapReader::readText(const std::string& text)
{
    size_t position = 0;
    const Input input = [&text, &position](char* buffer, size_t size) {
        const size_t n = std::min(size, text.size() - position);
        std::memcpy(buffer, text.data() + position, n);
        position += n;
        return static_cast<long>(n);
    };
    return read(input, text.size(), UINT64_MAX);
}

MapReader::Outcome MapReader::read(const Input& input, std::uint64_t total, std::uint64_t limit)
{
    mElementsLeftOut = false;
    mFailureReason.clear();
    mHandOverReason.clear();

    Rollback rollback(mMap);
    // File ids become object ids; fresh ids count from 1 again.
    mMap.mIdMgr->reset();
    StreamLoad::Stop stop;
    try {
        // Building every object writes its trace lines: held, they reach the
        // log in a few large writes instead of one write each.
        CkDebugHold hold;
        StreamLoad load(mMap, input, total, limit, progress, bufferSize, pieceSize);
        stop = load.run();
        mElementsLeftOut = load.elementsLeftOut();
        mFailureReason = load.failure().reason();
        mHandOverReason = load.reason();
    } catch (const std::bad_alloc&) {
        rollback.undo();
        throw;
    }
    switch (stop) {
    case StreamLoad::Stop::None:
        return Outcome::Loaded;
    case StreamLoad::Stop::HandOver:
        rollback.undo();
        return Outcome::HandOver;
    case StreamLoad::Stop::ReadFailed:
        rollback.undo();
        return Outcome::ReadFailed;
    case StreamLoad::Stop::Cancelled:
        rollback.undo();
        return Outcome::Cancelled;
    }
    return Outcome::HandOver;
}

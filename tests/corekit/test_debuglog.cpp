// The process-wide debug log: filter, stream, line format of the statements.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <thread>
#include <vector>
#include <algorithm>

#include "corekitc.h"

namespace {

// Sends the debug log into a temporary file for one test and restores
// the filter and the stream afterwards.
class DebugLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global filter and stream are saved before redirecting, so TearDown can restore them
        // for later tests.
        mSavedFilter = corekit_debug_filter;
        mSavedOut = corekit_debug_out;
        // tmpfile gives an anonymous read-write file that is removed when it is closed.
        mFile = tmpfile();
        ASSERT_NE(mFile, nullptr);
        ckSetDebugOut(mFile);
    }

    void TearDown() override
    {
        // The stream is restored before fclose, so no later log write reaches a closed FILE.
        ckSetDebugFilter(mSavedFilter);
        ckSetDebugOut(mSavedOut);
        fclose(mFile);
    }

    std::string written()
    {
        // The flush makes pending log bytes readable. Reading to the end leaves the position at
        // the end for the next log write.
        fflush(mFile);
        std::string text;
        rewind(mFile);
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, mFile)) > 0)
            text.append(buffer, n);
        return text;
    }

    FILE* mFile = nullptr;
    int mSavedFilter = 0;
    FILE* mSavedOut = nullptr;
};

// Counts calls to countedArgument, so a test can see whether a filtered statement evaluated its
// arguments.
int evaluations = 0;
int countedArgument()
{
    ++evaluations;
    return 3;
}

// One statement of each kind, in a named function and a class, so that the
// function names of the lines can be checked.
void writeErrorLine()
{
    CK_ERROR("disk %s", "full");
}

// The trace lines of the constructor and the virtual destructor show the full signature. The info
// line in tick shows only the bare function name.
struct Widget {
    Widget(int, const char*) { CK_TRACE(); }
    virtual ~Widget() { CK_TRACE(); }
    void tick() { CK_INFO("tick %d", countedArgument()); }
};

// Matches the 23-character stamp: year.month.day, hours:minutes:seconds, and three-digit
// milliseconds.
const char* const kStamp = R"(\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2}\.\d{3})";

}  // namespace

TEST_F(DebugLogTest, DefaultFilterWritesEveryLevelInTheLineFormat)
{
    // The starting filter must be the library default, which the DebugLogTest fixture's restore
    // keeps true across tests.
    EXPECT_EQ(corekit_debug_filter, 143);
    writeErrorLine();
    Widget* w = new Widget(1, "x");
    w->tick();
    CK_WARN("careful");
    delete w;

    std::string file = __FILE__;
    // Each line is stamp, blank, file:line:, function, level word and message. Trace lines carry
    // the full signature, a trailing blank and no message. The ^ and $ anchors rule out any extra
    // line.
    std::string expected = std::string("^") + kStamp + " " + file + R"(:\d+: writeErrorLine error: disk full\n)" +
                           kStamp + " " + file + R"(:\d+: \{anonymous\}::Widget::Widget\(int, const char\*\) \n)" +
                           kStamp + " " + file + R"(:\d+: tick info: tick 3\n)" +
                           kStamp + " " + file + R"(:\d+: TestBody warn: careful\n)" +
                           kStamp + " " + file + R"(:\d+: virtual \{anonymous\}::Widget::~Widget\(\) \n$)";
    std::string text = written();
    EXPECT_TRUE(std::regex_search(text, std::regex(expected))) << text;
}

TEST_F(DebugLogTest, DestructorInfoLineNamesTheBareFunction)
{
    struct Map {
        ~Map() { CK_INFO("bye"); }
    };
    { Map m; }
    // Inside the destructor of a local struct, the info line still names just ~Map.
    EXPECT_TRUE(std::regex_search(written(), std::regex(R"(:\d+: ~Map info: bye\n$)"))) << written();
}

TEST_F(DebugLogTest, FilteredStatementsWriteNothingAndEvaluateNothing)
{
    // Filter 0 writes nothing. evaluations staying 0 shows the check happens before the arguments
    // are evaluated.
    ckSetDebugFilter(0);
    evaluations = 0;
    Widget w(1, "x");
    w.tick();
    writeErrorLine();
    EXPECT_EQ(evaluations, 0);
    EXPECT_EQ(written(), "");

    // Only the info bit: the error and trace lines stay out.
    ckSetDebugFilter(CK_DEBUG_INFO);
    writeErrorLine();
    w.tick();
    // Only tick passes the info bit, so countedArgument ran exactly once.
    EXPECT_EQ(evaluations, 1);
    std::string text = written();
    EXPECT_NE(text.find("tick info: tick 3\n"), std::string::npos);
    EXPECT_EQ(text.find("error: "), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

TEST_F(DebugLogTest, DebugWritesPrefixByTypeOnly)
{
    struct Case {
        int type;
        const char* expected;
    };
    const Case cases[] = {
        {1, "error: x=5"}, {2, "warn: x=5"}, {4, "info: x=5"}, {8, "x=5"},
        {16, "x=5"},       {-1, "x=5"},      {0, "x=5"},       {128, "x=5"},
    };
    // For _ckDebug the prefix depends on the type alone: 1, 2 and 4 give error, warn and info.
    // Every other value, including 0, -1 and 8, gives no prefix.
    ckSetDebugFilter(0);  // _ckDebug itself never looks at the filter
    for (const Case& c : cases) {
        // The offset before the call isolates this row's text from earlier rows.
        long before = ftell(mFile);
        EXPECT_EQ(_ckDebug(c.type, "x=%d", 5), 0);
        std::string text = written().substr(static_cast<size_t>(before));
        // C requires a positioning call between reading and a following write on the same stream,
        // and this fseek is it.
        fseek(mFile, 0, SEEK_END);
        EXPECT_EQ(text, c.expected) << "type " << c.type;
    }
}

TEST_F(DebugLogTest, TimestampIsLocalTimeWithZeroPaddedMilliseconds)
{
    const char* oldTz = getenv("TZ");
    std::string saved = oldTz ? oldTz : "";
    // With TZ set to UTC0, local time equals UTC, so the expected text does not depend on the
    // machine. The old value is restored afterwards.
    setenv("TZ", "UTC0", 1);
    tzset();
    // 2026-02-01 09:05:03 UTC and 7 milliseconds (7999 microseconds truncate to 7).
    ckDebugWriteTimestamp(mFile, 1769936703LL, 7999);
    EXPECT_EQ(written(), "2026.02.01 09:05:03.007");
    if (oldTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(DebugLogTest, TimestampOfNowHasNoTrailingBlank)
{
    EXPECT_GT(_ckDebugTS(), 0);
    std::string text = written();
    // regex_match must cover the whole output, so the stamp alone is written, without a trailing
    // blank or newline.
    EXPECT_TRUE(std::regex_match(text, std::regex(kStamp))) << text;
}

TEST_F(DebugLogTest, NullStreamFallsBackToStandardOutput)
{
    // After a null stream is set, the next write goes to stdout, and corekit_debug_out then reads
    // as stdout. Both _ckDebug and _ckDebugTS behave this way.
    ckSetDebugOut(nullptr);
    _ckDebug(-1, "%s", "");
    EXPECT_EQ(corekit_debug_out, stdout);
    ckSetDebugOut(nullptr);
    _ckDebugTS();
    // Ends the stamp written to stdout with a newline so the console output stays line-aligned.
    fputs("\n", stdout);
    EXPECT_EQ(corekit_debug_out, stdout);
    // Both setters return 1.
    EXPECT_EQ(ckSetDebugFilter(5), 1);
    EXPECT_EQ(corekit_debug_filter, 5);
    EXPECT_EQ(ckSetDebugOut(mFile), 1);
}

namespace {

// A stream without a buffer of its own that records every write it receives, so
// a test sees how many pieces a log line arrives in.
struct WriteRecorder {
    // Each entry holds the bytes of one write call the stream passed on.
    std::vector<std::string> writes;
    FILE* stream = nullptr;

    WriteRecorder()
    {
        // fopencookie from glibc routes the stream's writes to this capture-less lambda, with the
        // object as its cookie.
        cookie_io_functions_t io{};
        io.write = [](void* self, const char* data, size_t n) -> ssize_t {
            static_cast<WriteRecorder*>(self)->writes.emplace_back(data, n);
            return static_cast<ssize_t>(n);
        };
        stream = fopencookie(this, "w", io);
        // With the stream unbuffered, each handover by the library becomes exactly one recorded
        // write.
        setvbuf(stream, nullptr, _IONBF, 0);
    }
    ~WriteRecorder() { fclose(stream); }
    std::string all() const
    {
        std::string text;
        for (const std::string& w : writes)
            text += w;
        return text;
    }
};

// Drops the timestamp (the first 23 characters) of every line.
std::string withoutStamps(const std::string& text)
{
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        // Taking the minimum with the line length drops a line shorter than a stamp entirely
        // instead of letting substr throw.
        out += text.substr(start + std::min<size_t>(23, end - start), end - start - std::min<size_t>(23, end - start));
        start = end;
    }
    return out;
}

}  // namespace

TEST_F(DebugLogTest, EachLineReachesTheStreamInOneWriteWithThePiecewiseText)
{
    struct Case {
        int level;
        std::string message;
    };
    const Case cases[] = {
        {CK_DEBUG_TRACE, ""},
        {CK_DEBUG_INFO, "tick 3"},
        {CK_DEBUG_ERROR, "disk full"},
        {CK_DEBUG_WARN, "careful"},
        {CK_DEBUG_PLAIN, "no prefix"},
        {CK_DEBUG_INFO, std::string(5000, 'x') + "%d"},  // longer than the line buffer on the stack
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        WriteRecorder oneWrite, pieces;
        ckSetDebugOut(oneWrite.stream);
        // ckDebugLine assembles the whole line before writing. The next four calls build the same
        // line from pieces.
        ckDebugLine(c.level, "../../src/Map", 42, "virtual Shape::~Shape()", "%s", c.message.c_str());
        ckSetDebugOut(pieces.stream);
        _ckDebugTS();
        _ckDebug(CK_DEBUG_PLAIN, " %s:%d: %s ", "../../src/Map", 42, "virtual Shape::~Shape()");
        _ckDebug(c.level, "%s", c.message.c_str());
        _ckDebug(CK_DEBUG_PLAIN, "\n");
        ckSetDebugOut(mFile);

        ASSERT_EQ(oneWrite.writes.size(), 1u) << "one write per line";
        EXPECT_GT(pieces.writes.size(), 1u);
        // The stamps differ in time, so the texts must match only once they are removed.
        EXPECT_EQ(withoutStamps(oneWrite.all()), withoutStamps(pieces.all()));
        // The first 24 characters are the 23-character stamp and its separating blank.
        EXPECT_TRUE(std::regex_search(oneWrite.all().substr(0, 24), std::regex(std::string("^") + kStamp + " ")))
            << oneWrite.all().substr(0, 24);
    }
}

TEST_F(DebugLogTest, StatementsWriteWholeLinesInOrder)
{
    WriteRecorder rec;
    ckSetDebugOut(rec.stream);
    for (int i = 0; i < 3; ++i)
        CK_INFO("line %d", i);
    CK_TRACE();
    ckSetDebugOut(mFile);
    // Three info lines plus one trace line must arrive as four writes, one per line.
    ASSERT_EQ(rec.writes.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(rec.writes[i].find("info: line " + std::to_string(i) + "\n"), std::string::npos) << rec.writes[i];
    EXPECT_EQ(rec.writes[3].back(), '\n');
}

// Held lines: a bulk operation hands its lines over in a few large writes,
// with the same bytes in the same order as without the hold.
TEST_F(DebugLogTest, HeldLinesArriveTogetherInTheirOrderWhenTheHoldEnds)
{
    WriteRecorder rec;
    ckSetDebugOut(rec.stream);
    {
        CkDebugHold outer;
        {
            // A statement under a hold is not written at once; its line is kept back.
            CkDebugHold inner;  // nested: only the outermost hold counts
            for (int i = 0; i < 100; ++i)
                CK_INFO("object %d", i);
        }
        EXPECT_TRUE(rec.writes.empty()) << "held until the outer hold ends";
        CK_TRACE();
    }
    ckSetDebugOut(mFile);
    // All 101 held lines, the 100 info lines plus the trace, arrive in a single write.
    ASSERT_EQ(rec.writes.size(), 1u);
    const std::string text = rec.all();
    size_t at = 0;
    for (int i = 0; i < 100; ++i) {
        const size_t found = text.find("info: object " + std::to_string(i) + "\n", at);
        ASSERT_NE(found, std::string::npos) << i;
        // Searching from the previous match checks that the lines kept their order.
        at = found;
    }
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 101);
    // After the hold, lines go out one by one again.
    ckSetDebugOut(rec.stream);
    CK_INFO("after");
    ckSetDebugOut(mFile);
    // Once the hold has ended, the line goes out by itself, raising the count from 1 to 2.
    EXPECT_EQ(rec.writes.size(), 2u);
}

TEST_F(DebugLogTest, OtherWritesDuringAHoldComeAfterTheLinesHeldBeforeThem)
{
    // Each way of writing something else to the log stream while lines are held.
    struct Case {
        const char* name;
        void (*write)(FILE*);
    };
    // In each case "first" must be written out before the other output, and "second" after it, so
    // bytes keep the order they were produced in.
    const Case cases[] = {
        {"piece _ckDebug", [](FILE*) { _ckDebug(CK_DEBUG_PLAIN, "PIECE\n"); }},
        {"piece _ckDebugTS", [](FILE*) { _ckDebugTS(); }},
        {"release, then a direct write",
         [](FILE* f) {
             ckDebugReleaseHeld();
             fputs("DIRECT\n", f);
         }},
        {"line of another thread",
         [](FILE*) { std::thread([] { CK_INFO("OTHER THREAD"); }).join(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRecorder rec;
        ckSetDebugOut(rec.stream);
        {
            CkDebugHold hold;
            CK_INFO("first");
            c.write(rec.stream);
            CK_INFO("second");
        }
        ckSetDebugOut(mFile);
        const std::string text = rec.all();
        // At least three writes are needed: "first", the other output, then "second".
        ASSERT_GE(rec.writes.size(), 3u);
        EXPECT_NE(rec.writes[0].find("info: first\n"), std::string::npos) << rec.writes[0];
        EXPECT_EQ(rec.writes[0].find("second"), std::string::npos);
        EXPECT_NE(rec.writes.back().find("info: second\n"), std::string::npos) << rec.writes.back();
    }
}

TEST_F(DebugLogTest, HeldLinesBeyondTheBufferAreWrittenInLargeChunksInOrder)
{
    WriteRecorder rec;
    ckSetDebugOut(rec.stream);
    const std::string longMessage(3000, 'y');  // lines of several kilobytes
    {
        CkDebugHold hold;
        for (int i = 0; i < 5000; ++i)
            CK_INFO("line %d", i);
        CK_INFO("%s", longMessage.c_str());
        CK_INFO("%s", std::string(100000, 'z').c_str());  // larger than the whole buffer
        CK_INFO("last");
    }
    ckSetDebugOut(mFile);
    // Fewer than 30 writes shows the held lines went out in large chunks. More than two shows they
    // did not all go out at once.
    EXPECT_LT(rec.writes.size(), 30u);
    EXPECT_GT(rec.writes.size(), 2u);
    const std::string text = rec.all();
    size_t at = 0;
    // Every seventh line is sampled to check the order.
    for (int i = 0; i < 5000; i += 7) {
        const size_t found = text.find("info: line " + std::to_string(i) + "\n", at);
        ASSERT_NE(found, std::string::npos) << i;
        at = found;
    }
    const size_t y = text.find(longMessage, at), z = text.find(std::string(100000, 'z'), at);
    ASSERT_NE(y, std::string::npos);
    ASSERT_NE(z, std::string::npos);
    EXPECT_LT(y, z);
    EXPECT_LT(z, text.find("info: last\n"));
    // The count is 5000 numbered lines plus the three single lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5003);
}

// A crash during a hold still leaves the held lines in the file.
TEST_F(DebugLogTest, FatalSignalDuringAHoldWritesTheHeldLines)
{
    for (int sig : {SIGABRT, SIGSEGV}) {
        SCOPED_TRACE(sig);
        // mkstemp fills in the X's and creates the file, giving the child and the parent one path.
        char path[] = "/tmp/velmaris-hold-XXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            signal(sig, SIG_DFL);  // what the hold finds and hands the signal on to
            FILE* f = fopen(path, "a");
            // Without buffering, the ten lines before the hold reach the file at once. Only the
            // held line depends on the hold being written at the signal.
            setvbuf(f, nullptr, _IONBF, 0);
            ckSetDebugOut(f);
            for (int i = 0; i < 10; ++i)
                CK_INFO("before the crash %d", i);
            // The hold is started with no matching end, so only signal handling can write the held
            // line. The signal must then still end the child.
            ckDebugHoldBegin();
            CK_INFO("held at the crash");
            raise(sig);
            // _exit is reached only if the signal returned, which the WIFSIGNALED check then
            // reports.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), sig);
        }
        FILE* f = fopen(path, "r");
        ASSERT_NE(f, nullptr);
        std::string text;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        fclose(f);
        unlink(path);
        EXPECT_NE(text.find("info: before the crash 9\n"), std::string::npos) << text;
        EXPECT_NE(text.find("info: held at the crash\n"), std::string::npos) << text;
        // Ten lines from before the hold plus one held line, with the held line written exactly
        // once.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);
    }
}

// The command line parser, the start-up sequence run in-process with test
// hooks, and the application's Logger.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <new>
#include <stdexcept>
#include <functional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "EntryPoint.h"
#include "Error.h"
#include "GuiEngine.h"
#include "corekitc.h"

namespace fs = std::filesystem;

namespace {

// Holds argv storage for a command line given as a list.
struct Args {
    // Puts the program name in front as argv[0] before any pointer is taken. Inserting at the
    // front moves every string, and a short string keeps its characters inside the string object,
    // so pointers taken earlier could point at the wrong text. The trailing nullptr makes
    // argv[argc] a null pointer, as it is for a real main.
    explicit Args(std::vector<std::string> list) : strings(std::move(list))
    {
        strings.insert(strings.begin(), "velmaris");
        for (std::string& s : strings)
            pointers.push_back(s.data());
        pointers.push_back(nullptr);
    }
    // Counts the program name too, so Args({"--help"}) gives 2.
    int argc() const { return static_cast<int>(strings.size()); }
    // These pointers lead into this object's own strings, so argv is valid only while this Args
    // lives; a copy would still point into the original.
    char** argv() { return pointers.data(); }

    std::vector<std::string> strings;
    std::vector<char*> pointers;
};

// Captures the debug log in a temporary file and restores the working
// directory, which the start-up changes to the executable's directory.
class LogCapture : public ::testing::Test {
protected:
    // Saves the working directory and the debug output and filter before any test touches them. It
    // then sends all debug output into an anonymous temporary file that log() reads back.
    void SetUp() override
    {
        mStartDir = fs::current_path();
        mFile = tmpfile();
        ASSERT_NE(mFile, nullptr);
        mSavedOut = corekit_debug_out;
        mSavedFilter = corekit_debug_filter;
        ckSetDebugOut(mFile);
    }
    // The output goes back to the saved stream before the temporary file is closed, so nothing is
    // logged into a closed file. The working directory is restored last, after the entry point may
    // have moved it.
    void TearDown() override
    {
        ckSetDebugOut(mSavedOut);
        ckSetDebugFilter(mSavedFilter);
        fclose(mFile);
        fs::current_path(mStartDir);
    }
    // Flushes, then reads from the start. Each call therefore returns everything logged since
    // SetUp, not only what came after the previous call, which is why the tests anchor their
    // patterns with $ to check the last line.
    std::string log()
    {
        fflush(mFile);
        rewind(mFile);
        std::string text;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, mFile)) > 0)
            text.append(buffer, n);
        return text;
    }

    fs::path mStartDir;
    FILE* mFile = nullptr;
    FILE* mSavedOut = nullptr;
    int mSavedFilter = 0;
};

}  // namespace

TEST(CommandLineParse, FlagsOptionsAndArguments)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> flags;
        std::vector<std::pair<std::string, std::string>> options;
        std::vector<std::string> arguments;
    };
    // Each list leaves out the program name, which Args adds. The cases give the rules: "--name"
    // takes the next argument as its value unless that one starts with "--", so "-2" is a value
    // and "-v" a plain argument. A bare "--" is the empty name. A repeated option keeps its last
    // value, and a repeated flag stays a flag. An option takes one value only, so "d.vlm" after
    // "800x600" is a plain argument.
    const Case cases[] = {
        {{}, {}, {}, {}},
        {{"--help"}, {"help"}, {}, {}},
        {{"--log", "out.txt", "--testmode"}, {"testmode"}, {{"log", "out.txt"}}, {}},
        // A name followed by a plain argument is an option, never a flag.
        {{"--testmode", "file.vlm"}, {}, {{"testmode", "file.vlm"}}, {}},
        {{"--demo"}, {"demo"}, {}, {}},
        {{"--demo", "--testmode"}, {"demo", "testmode"}, {}, {}},
        {{"a.vlm", "-v", "b.vlm"}, {}, {}, {"a.vlm", "-v", "b.vlm"}},
        {{"--", "x"}, {}, {{"", "x"}}, {}},
        {{"--"}, {""}, {}, {}},
        {{"--x", "1", "--x", "2"}, {}, {{"x", "2"}}, {}},
        {{"--f", "--f"}, {"f", "f"}, {}, {}},
        {{"--demo-speed", "-2", "plain"}, {}, {{"demo-speed", "-2"}}, {"plain"}},
        {{"--window-size", "800x600", "d.vlm", "--help"}, {"help"}, {{"window-size", "800x600"}}, {"d.vlm"}},
    };
    for (const Case& c : cases) {
        Args a(c.args);
        CommandLine cl(a.argc(), a.argv());
        // Names a failing case by its first argument, or "(none)" for the empty command line.
        std::string where = c.args.empty() ? "(none)" : c.args[0];
        for (const std::string& f : c.flags)
            EXPECT_TRUE(cl.hasFlag(f)) << where << " flag " << f;
        for (auto& o : c.options) {
            EXPECT_TRUE(cl.hasOption(o.first)) << where;
            // A name that has a value must never be reported as a flag as well.
            EXPECT_FALSE(cl.hasFlag(o.first)) << where;
            // "dflt" differs from every expected value, so an option that was not stored shows up
            // as a mismatch instead of passing.
            EXPECT_EQ(cl.getOption(o.first, "dflt"), o.second) << where;
        }
        // Compared as a whole vector, so both the order and the count of plain arguments must
        // match.
        EXPECT_EQ(cl.getArguments(), c.arguments) << where;
    }
    // Here "x" is the value of --log and must not become an option name. An option that was never
    // given returns the default, and an option is not a flag.
    Args a({"--log", "x"});
    CommandLine cl(a.argc(), a.argv());
    EXPECT_EQ(cl.getOption("demo", "dflt"), "dflt");
    EXPECT_FALSE(cl.hasFlag("log"));
    EXPECT_FALSE(cl.hasOption("x"));
}

TEST_F(LogCapture, ErrorEscapingTheApplicationIsExitCodeOneAndAnErrorLine)
{
    Args a({});
    EntryHooks hooks;
    // The return type is written out so that the lambda, which only throws, converts to the
    // int-returning hook.
    hooks.runApplication = [](EntryContext&) -> int { throw corekit::Error("image.png cannot be loaded"); };
    // An exception escaping the application ends with exit code 1, not with an uncaught throw.
    EXPECT_EQ(runEntryPoint(a.argc(), a.argv(), hooks), 1);
    std::string text = log();
    // The leading ":" matches the end of the location prefix that each log line carries, as
    // LoggerLevelsAndFormatting shows. The $ makes this line the last thing written.
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(: runEntryPoint error: Error: image\.png cannot be loaded\n$)")))
        << text;
}

TEST_F(LogCapture, ToolkitAndStandardExceptionsEscapingTheApplicationAreExitCodeOne)
{
    struct Case {
        std::function<int(EntryContext&)> run;
        const char* line;
    };
    // Each kind of exception has its own wording. The toolkit error becomes a sentence with its
    // error number; a standard exception becomes "Abbruch: " followed by the text its what()
    // returns.
    const Case cases[] = {
        {[](EntryContext&) -> int { throw GuiEngine::Error(0); },
         R"(: runEntryPoint error: Die Oberfläche konnte nicht gestartet werden \(Fehler 0\)\n$)"},
        {[](EntryContext&) -> int { throw std::runtime_error("kein Renderer"); },
         R"(: runEntryPoint error: Abbruch: kein Renderer\n$)"},
        {[](EntryContext&) -> int { throw std::bad_alloc(); },
         R"(: runEntryPoint error: Abbruch: std::bad_alloc\n$)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Args a({});
        EntryHooks hooks;
        hooks.runApplication = c.run;
        // log() still holds the lines of earlier cases, but the $ anchor only tests the last one.
        EXPECT_EQ(runEntryPoint(a.argc(), a.argv(), hooks), 1);
        std::string text = log();
        EXPECT_TRUE(std::regex_search(text, std::regex(c.line))) << text;
    }
}

TEST_F(LogCapture, ApplicationGetsThePreparedContextAndItsResultIsTheExitCode)
{
    // Starts from the temporary directory, so relative paths resolve against a known place.
    fs::path start = fs::temp_directory_path();
    fs::current_path(start);
    Args a({"--demo", "play.demo", "--demo-speed", "2", "rel/d.vlm", "/abs/e.vlm", "--testmode"});
    EntryHooks hooks;
    bool called = false;
    hooks.runApplication = [&](EntryContext& ctx) {
        called = true;
        EXPECT_TRUE(ctx.testMode);
        // The screenplay and the relative file resolve against the starting directory, not the
        // executable's, so paths are made absolute before the directory changes. The absolute file
        // is kept as it was given.
        EXPECT_EQ(ctx.screenplay, (start / "play.demo").string());
        EXPECT_EQ(ctx.files, (std::vector<std::string>{(start / "rel/d.vlm").string(), "/abs/e.vlm"}));
        // The working directory is now the executable's directory.
        EXPECT_EQ(fs::current_path(), ctx.executableDir);
        EXPECT_EQ(ctx.executableDir, fs::read_symlink("/proc/self/exe").parent_path());
        // Seven arguments plus the program name.
        EXPECT_EQ(ctx.argc, 8);
        EXPECT_EQ(ctx.commandLine.getOption("demo-speed", ""), "2");
        // Whatever runApplication returns becomes runEntryPoint's result.
        return 7;
    };
    EXPECT_EQ(runEntryPoint(a.argc(), a.argv(), hooks), 7);
    EXPECT_TRUE(called);
    // The start line is the last line of the log, so nothing is logged after the application
    // returns.
    EXPECT_TRUE(std::regex_search(log(), std::regex(R"(: runEntryPoint info: Starting Velmaris\n$)"))) << log();
}

TEST_F(LogCapture, ExportRunsInsteadOfTheApplicationBeforeTheDirectoryChanges)
{
    fs::path start = fs::temp_directory_path();
    fs::current_path(start);
    // Test mode without a screenplay would be refused; the export comes first.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--export", "out.png", "rel/d.vlm", "--testmode"},
                                                 std::vector<std::string>{"rel/d.vlm", "--export"}}) {
        // In the first list --export has the value out.png. In the second list it stands last, so
        // it is a flag with no file name, and the export still takes over from the application.
        Args a(args);
        EntryHooks hooks;
        bool exported = false;
        // Fails the test if it is reached; its 5 differs from every expected code.
        hooks.runApplication = [&](EntryContext&) { ADD_FAILURE() << "the editor ran"; return 5; };
        hooks.runExport = [&](EntryContext& ctx) {
            exported = true;
            EXPECT_EQ(ctx.files, (std::vector<std::string>{(start / "rel/d.vlm").string()}));
            // This is still the starting directory, because the export runs before the start-up
            // moves to the executable's directory.
            EXPECT_EQ(fs::current_path(), start);
            return 4;
        };
        EXPECT_EQ(runEntryPoint(a.argc(), a.argv(), hooks), 4) << args[0];
        EXPECT_TRUE(exported) << args[0];
        // A program that cannot export refuses the call.
        EntryHooks editorOnly;
        editorOnly.runApplication = hooks.runApplication;
        // Without runExport the same command line is an invalid call with exit code 2, and
        // runApplication is not tried instead.
        EXPECT_EQ(runEntryPoint(a.argc(), a.argv(), editorOnly), 2) << args[0];
    }
    // Neither the export nor the refusal writes the start line.
    EXPECT_EQ(log().find("Starting Velmaris"), std::string::npos) << log();
}

TEST_F(LogCapture, TestModeNeverRunsWithoutAScreenplay)
{
    // An empty --demo value names no screenplay; the default one is searched
    // beside this executable, and its absence is an invalid call.
    Args a({"--demo", "", "--testmode"});
    EntryHooks hooks;
    // Stays empty unless runApplication is called.
    std::string played;
    hooks.runApplication = [&](EntryContext& ctx) {
        played = ctx.screenplay;
        return 0;
    };
    // The default screenplay is looked for in two places relative to the executable. The expected
    // result depends on whether either place holds it on this machine.
    fs::path exeDir = fs::read_symlink("/proc/self/exe").parent_path();
    bool defaultExists = fs::is_regular_file(exeDir / "demo" / "rundgang.demo") ||
                         fs::is_regular_file(exeDir / ".." / ".." / "demo" / "rundgang.demo");
    int code = runEntryPoint(a.argc(), a.argv(), hooks);
    if (defaultExists) {
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(fs::path(played).is_absolute()) << played;
        EXPECT_EQ(fs::path(played).filename(), "rundgang.demo");
        // Equal to its lexically normal form, so a path found through ".." has been normalised.
        EXPECT_EQ(played, fs::path(played).lexically_normal().string());
    } else {
        EXPECT_EQ(code, 2);
        // The hook was never called.
        EXPECT_EQ(played, "");
    }
}

TEST_F(LogCapture, HelpPrintsOnlyTheUsage)
{
    // --log names a file that must not be created, and x.vlm must not be opened; --help wins over
    // both.
    Args a({"--log", "never-created.txt", "x.vlm", "--help"});
    EntryHooks hooks;
    hooks.runApplication = [](EntryContext&) { return 5; };
    // Uses gtest's internal capture of standard output; GetCapturedStdout ends the capture and
    // returns the text.
    testing::internal::CaptureStdout();
    int code = runEntryPoint(a.argc(), a.argv(), hooks);
    std::string out = testing::internal::GetCapturedStdout();
    // Help exits with 0 and does not run the hook, which would return 5.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out,
              "Usage: app --log <logfile> --testmode --window-size <WxH|fullscreen>\n"
              "           --demo <screenplay> --demo-speed <factor> [file.vlm]\n"
              "  --testmode  plays demo/rundgang.demo (or --demo) and exits:\n"
              "              0 = played to the end, 1 = failed, 2 = invalid call\n"
              "       app --export <out.png|out.svg|out.pdf> [--export-scale <factor>]\n"
              "           [--export-background white|none] file.vlm\n"
              "  --export    draws the diagram into the file and exits, without a window:\n"
              "              0 = written, 1 = cannot write, 2 = invalid call\n"
              "       app --record <out.demo> [--log <logfile>] [--window-size <WxH>] [file.vlm]\n"
              "  --record    writes what you do as a screenplay when the program ends\n");
    // Not even the start line is logged, so help ends before logging begins.
    EXPECT_EQ(log(), "");
    // Checked in the starting directory, where a relative log path would be created.
    EXPECT_FALSE(fs::exists(mStartDir / "never-created.txt"));
}

TEST_F(LogCapture, WithoutApplicationStartUpEndsAfterItsLastStep)
{
    EntryHooks none;
    Args plain({"d.vlm"});
    // Without hooks, a normal start ends with 0 after its last step.
    EXPECT_EQ(runEntryPoint(plain.argc(), plain.argv(), none), 0);
    // In test mode nothing was played, so the run cannot count as passed.
    Args test({"--testmode", "--demo", "x.demo"});
    // --demo names a screenplay, so this call is not refused as invalid (2). It still ends with 1,
    // not 0.
    EXPECT_EQ(runEntryPoint(test.argc(), test.argv(), none), 1);
    std::string text = log();
    EXPECT_NE(text.find("info: Starting Velmaris\n"), std::string::npos);
    EXPECT_NE(text.find("not built yet"), std::string::npos);
}

TEST_F(LogCapture, LoggerLevelsAndFormatting)
{
    // Level 0 writes nothing at all.
    Logger(0, "never %d", 1);
    EXPECT_EQ(log(), "");

    Logger(CK_DEBUG_INFO, "count %d", 3);
    // The std::string overload prints its text as it stands, so "%" in it is never read as a
    // format directive.
    Logger(std::string("100%"));
    Logger(std::string("%s %d %n"));
    Logger(CK_DEBUG_ERROR, "bad %s", "thing");
    // At CK_DEBUG_TRACE the line names the full function signature instead of "Logger", followed
    // by a space and then the empty message.
    Logger(CK_DEBUG_TRACE, "%s", "");
    // Level -1 writes "Logger" and the message with no level word.
    Logger(-1, "plain");
    // With the filter as saved in SetUp, level 16 writes nothing.
    Logger(16, "bit not in the filter");
    std::string file = "EntryPoint\\.cpp";
    // The date is separated by dots and the time is given to milliseconds, followed by a space.
    std::string stamp = R"(\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2}\.\d{3} )";
    std::string expected = "^" + stamp + ".*" + file + R"(:\d+: Logger info: count 3\n)" +
                           stamp + ".*" + file + R"(:\d+: Logger info: 100%\n)" +
                           stamp + ".*" + file + R"(:\d+: Logger info: %s %d %n\n)" +
                           stamp + ".*" + file + R"(:\d+: Logger error: bad thing\n)" +
                           stamp + ".*" + file + R"(:\d+: void Logger\(int, const char\*, \.\.\.\) \n)" +
                           stamp + ".*" + file + R"(:\d+: Logger plain\n$)";
    // regex_match must cover the whole log, so exactly these six lines appear and nothing else.
    EXPECT_TRUE(std::regex_match(log(), std::regex(expected))) << log();
}

TEST_F(LogCapture, LoggerFilterAndLongMessages)
{
    // Filter 0 silences every level, even -1.
    ckSetDebugFilter(0);
    Logger(-1, "plain");
    Logger(CK_DEBUG_ERROR, "x");
    EXPECT_EQ(log(), "");

    ckSetDebugFilter(CK_DEBUG_INFO);
    // Level -1 passes this filter although the filter holds only the info level.
    Logger(-1, "plain passes any non-zero filter");
    Logger(CK_DEBUG_ERROR, "filtered");
    std::string long2000(2000, 'x');
    // Marks index 1021, the last character kept, and index 1022, the first character dropped.
    long2000[1021] = 'L';
    long2000[1022] = 'C';
    Logger(CK_DEBUG_INFO, "%s", long2000.c_str());
    std::string text = log();
    EXPECT_NE(text.find("Logger plain passes any non-zero filter\n"), std::string::npos);
    EXPECT_EQ(text.find("filtered"), std::string::npos);
    // The message is cut to its first 1022 characters, and the line still ends with a newline.
    EXPECT_NE(text.find("info: " + long2000.substr(0, 1022) + "\n"), std::string::npos);
    EXPECT_EQ(text.find('C'), std::string::npos);
}

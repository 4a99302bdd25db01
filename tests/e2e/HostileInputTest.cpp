// End-to-end: the built program against hostile files and environments. Each
// case starts a copy of the program in a temporary directory with a time limit
// (a hang fails the case) and a limit on its address space (an unbounded read
// fails the case instead of the machine), and checks the exit code, the
// operator message and what became of the files around it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

bool isKind(const fs::path& path, mode_t kind)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

struct Outcome {
    int exitCode = -1;   // -1: killed or ended by a signal
    bool timedOut = false;
    double seconds = 0;
    double termAt = 0;   // when SIGTERM was sent (0: not sent)
    std::string err;     // standard error: the operator messages
    std::string out;     // standard output: the debug log
};

// A diagram with one rectangle whose caption is about `bytes` of short words.
std::string diagramWithCaption(size_t bytes)
{
    std::string words;
    for (size_t i = 0; words.size() < bytes; ++i) words += (i % 2 ? "ab " : "xyz ");
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Map>\n"
           "<Shape Id=\"1\" Name=\"A\" Type=\"Rectangle\" Layer=\"0\">" + words +
           "<Nodes><Node Id=\"0\" X=\"0\" Y=\"0\"/><Node Id=\"1\" X=\"200\" Y=\"0\"/>"
           "<Node Id=\"2\" X=\"200\" Y=\"100\"/><Node Id=\"3\" X=\"0\" Y=\"100\"/></Nodes>"
           "<ConnectionNodes><Node Id=\"0\" Name=\"\" Edge=\"0\" Percent=\"50\"/>"
           "<Node Id=\"1\" Name=\"\" Edge=\"1\" Percent=\"50\"/><Node Id=\"2\" Name=\"\" Edge=\"2\" Percent=\"50\"/>"
           "<Node Id=\"3\" Name=\"\" Edge=\"3\" Percent=\"50\"/></ConnectionNodes></Shape>\n"
           "<MapInitScript>s</MapInitScript>\n</Map>\n";
}

class Hostile : public ::testing::Test {
public:
    void SetUp() override
    {
        mDir = fs::temp_directory_path() / ("velmaris-hostile-e2e-" + std::to_string(getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        std::error_code ec;
        fs::remove_all(mDir, ec);
        mWork = mDir / "work";
        mProgramDir = mDir / "app";
        fs::create_directories(mWork);
        fs::create_directories(mProgramDir);
        fs::copy_file(VELMARIS_EXE, mProgramDir / "velmaris");
        fs::create_directory_symlink(fs::path(VELMARIS_RUNTIME_DIR) / "data", mProgramDir / "data");
        writeFile(mWork / "finish.demo", "finish\n");
    }
    void TearDown() override
    {
        std::error_code ec;
        if (!HasFailure()) fs::remove_all(mDir, ec);
    }

    // Runs the program from the work directory. `env` changes the environment
    // (an empty value removes the variable). Killed after `limitSeconds`; the
    // address space is limited to `memoryMiB`. With `termAfterSeconds` the
    // program gets SIGTERM (a quit request from outside) after that time.
    Outcome run(std::vector<std::string> args, const std::map<std::string, std::string>& env = {},
                int limitSeconds = 30, unsigned long memoryMiB = 2048, double termAfterSeconds = 0)
    {
        args.insert(args.begin(), (mProgramDir / "velmaris").string());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        // Software rendering: quicker to start under Xvfb and small in memory.
        std::map<std::string, std::string> vars = {{"SDL_RENDER_DRIVER", "software"},
                                                   {"SDL_FRAMEBUFFER_ACCELERATION", "0"}};
        // Side-file paths are read after the program changed into its own
        // directory: "@WORK@" stands for the absolute work directory.
        for (const auto& [k, v] : env) {
            std::string value = v;
            const size_t at = value.find("@WORK@");
            if (at != std::string::npos) value.replace(at, 6, mWork.string());
            vars[k] = value;
        }
        std::vector<std::string> envStore;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            if (vars.count(name) == 0) envStore.push_back(entry);
        }
        for (const auto& [k, v] : vars)
            if (!v.empty()) envStore.push_back(k + "=" + v);
        std::vector<char*> envp;
        for (std::string& e : envStore) envp.push_back(e.data());
        envp.push_back(nullptr);

        const fs::path outFile = mDir / "stdout.txt";
        const fs::path errFile = mDir / "stderr.txt";
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = fork();
        if (pid == 0) {
            int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            struct rlimit memory;
            memory.rlim_cur = memory.rlim_max = static_cast<rlim_t>(memoryMiB) << 20;
            if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(mWork.c_str()) != 0 ||
                setrlimit(RLIMIT_AS, &memory) != 0)
                _exit(126);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        Outcome o;
        int status = 0;
        bool termSent = false;
        while (waitpid(pid, &status, WNOHANG) != pid) {
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (termAfterSeconds > 0 && !termSent && elapsed >= termAfterSeconds) {
                kill(pid, SIGTERM);
                termSent = true;
                o.termAt = elapsed;
            }
            if (elapsed > limitSeconds) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                o.timedOut = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        o.out = readFile(outFile);
        o.err = readFile(errFile);
        return o;
    }

    fs::path mDir;
    fs::path mWork;
    fs::path mProgramDir;
};

// One hostile input: how to set it up, how to call the program, and what must come of it.
struct Case {
    const char* name;
    std::function<bool(Hostile&, const fs::path& work)> prepare;  // false: cannot be made here (skipped, named)
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    int exitCode;
    const char* message;  // expected in the operator messages (standard error)
    std::function<void(const fs::path& work, const Outcome&)> check;
};

bool makeFifo(const fs::path& path) { return mkfifo(path.c_str(), 0600) == 0; }
bool makeZeroDevice(const fs::path& path)
{
    return geteuid() == 0 && mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
}
bool makeNullDevice(const fs::path& path)
{
    return geteuid() == 0 && mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

const char* const kNotLoaded = "kann nicht geladen werden: ";

}  // namespace

TEST_F(Hostile, EveryHostileInputGetsItsRefusalWithinTheLimits)
{
    const Case cases[] = {
        {"diagram is a FIFO", [](Hostile&, const fs::path& w) { return makeFifo(w / "pipe.vlm"); },
         {"pipe.vlm"}, {}, 2, "Datei \"", [](const fs::path& w, const Outcome& o) {
             EXPECT_NE(o.err.find(std::string(kNotLoaded) + "keine reguläre Datei"), std::string::npos);
             EXPECT_TRUE(isKind(w / "pipe.vlm", S_IFIFO));
         }},
        {"diagram is /dev/zero", nullptr, {"/dev/zero"}, {}, 2, "kann nicht geladen werden: keine reguläre Datei",
         nullptr},
        {"diagram is a device node", [](Hostile&, const fs::path& w) { return makeZeroDevice(w / "zero.vlm"); },
         {"zero.vlm"}, {}, 2, "kann nicht geladen werden: keine reguläre Datei", nullptr},
        {"diagram is missing", nullptr, {"missing.vlm"}, {}, 2, "kann nicht geladen werden: No such file or directory",
         nullptr},
        {"diagram is a symbolic link loop",
         [](Hostile&, const fs::path& w) {
             fs::create_symlink("loop.vlm", w / "loop.vlm");
             return true;
         },
         {"loop.vlm"}, {}, 2, "kann nicht geladen werden: Too many levels of symbolic links", nullptr},
        {"diagram is larger than the limit",
         [](Hostile&, const fs::path& w) {
             writeFile(w / "huge.vlm", "<Map/>");
             fs::resize_file(w / "huge.vlm", (1024ull << 20) + 1);  // sparse
             return true;
         },
         {"huge.vlm"}, {}, 2, "kann nicht geladen werden: größer als 1024 MiB", nullptr},
        {"diagram has two Map roots",
         [](Hostile&, const fs::path& w) {
             writeFile(w / "two.vlm",
                       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Map>\n</Map>\n<Map>\n</Map>\n");
             return true;
         },
         {"two.vlm"}, {}, 2, "kann nicht geladen werden: kein wohlgeformtes XML", nullptr},
        {"screenplay is /dev/zero", nullptr, {"--testmode", "--demo", "/dev/zero"}, {}, 2,
         "Drehbuch nicht lesbar: /dev/zero", nullptr},
        {"screenplay is a FIFO", [](Hostile&, const fs::path& w) { return makeFifo(w / "pipe.demo"); },
         {"--testmode", "--demo", "pipe.demo"}, {}, 2, "Drehbuch nicht lesbar: ", nullptr},
        {"speed so small that a second lasts longer than a day", nullptr,
         {"--testmode", "--demo", "finish.demo", "--demo-speed", "1e-300"}, {}, 2,
         "--demo-speed braucht einen positiven Faktor", nullptr},
        {"log is a FIFO", [](Hostile&, const fs::path& w) { return makeFifo(w / "log.fifo"); },
         {"--log", "log.fifo", "--testmode", "--demo", "finish.demo"}, {}, 0, "Testmodus: bestanden",
         [](const fs::path& w, const Outcome&) { EXPECT_TRUE(isKind(w / "log.fifo", S_IFIFO)); }},
        {"settings file is a FIFO",
         [](Hostile& t, const fs::path&) { return makeFifo(t.mProgramDir / "velmaris.ini"); },
         {"--testmode", "--demo", "finish.demo"}, {}, 0, "Testmodus: bestanden", nullptr},
        {"settings file is a symbolic link",
         [](Hostile& t, const fs::path& w) {
             writeFile(w / "kept.ini", "[Path]\nLastOpenPath=/somewhere\n");
             fs::create_symlink(w / "kept.ini", t.mProgramDir / "velmaris.ini");
             return true;
         },
         {"--testmode", "--demo", "finish.demo"}, {}, 0, "Testmodus: bestanden",
         [](const fs::path& w, const Outcome&) {
             const std::string kept = readFile(w / "kept.ini");
             EXPECT_NE(kept.find("/somewhere"), std::string::npos) << kept;
             EXPECT_NE(kept.find("RecentFile10"), std::string::npos) << "written at exit through the link";
         }},
        {"window-id file is a device node",
         [](Hostile&, const fs::path& w) { return makeNullDevice(w / "null"); },
         {"--testmode", "--demo", "finish.demo"}, {{"GUI_DEMO_WINDOW_ID_FILE", "@WORK@/null"}}, 0,
         "Demo: X11-Fenster-ID nicht verfügbar (",
         [](const fs::path& w, const Outcome&) { EXPECT_TRUE(isKind(w / "null", S_IFCHR)) << "replaced"; }},
        {"window-id file is a FIFO", [](Hostile&, const fs::path& w) { return makeFifo(w / "id.fifo"); },
         {"--testmode", "--demo", "finish.demo"}, {{"GUI_DEMO_WINDOW_ID_FILE", "@WORK@/id.fifo"}}, 0,
         "Demo: X11-Fenster-ID nicht verfügbar (",
         [](const fs::path& w, const Outcome&) { EXPECT_TRUE(isKind(w / "id.fifo", S_IFIFO)); }},
        {"scenes file is a FIFO", [](Hostile&, const fs::path& w) { return makeFifo(w / "scenes.fifo"); },
         {"--testmode", "--demo", "finish.demo"}, {{"GUI_DEMO_SCENES", "@WORK@/scenes.fifo"}}, 0,
         "scenes.fifo nicht schreibbar",
         [](const fs::path& w, const Outcome&) { EXPECT_TRUE(isKind(w / "scenes.fifo", S_IFIFO)); }},
        {"caption of 1 MB",
         [](Hostile&, const fs::path& w) {
             writeFile(w / "caption.vlm", diagramWithCaption(1 << 20));
             return true;
         },
         {"--testmode", "--demo", "finish.demo", "caption.vlm"}, {{"VELMARIS_PERF_LOG", "1"}}, 0,
         "Testmodus: bestanden", [](const fs::path&, const Outcome& o) {
             // Every redraw of the diagram stays far below the quadratic layout's seconds.
             std::regex render(R"(PERF render ([0-9.]+))");
             int frames = 0;
             for (auto it = std::sregex_iterator(o.err.begin(), o.err.end(), render); it != std::sregex_iterator();
                  ++it, ++frames)
                 EXPECT_LT(std::stod((*it)[1]), 500.0) << "a frame took too long";
             EXPECT_GT(frames, 0);
         }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh work directory and settings for every case.
        std::error_code ec;
        fs::remove_all(mWork, ec);
        fs::create_directories(mWork);
        writeFile(mWork / "finish.demo", "finish\n");
        fs::remove(mProgramDir / "velmaris.ini", ec);
        if (c.prepare && !c.prepare(*this, mWork)) {
            std::cout << "[ SKIPPED  ] " << c.name << ": needs root to create a device node\n";
            continue;
        }
        const Outcome o = run(c.args, c.env, 30);
        EXPECT_FALSE(o.timedOut) << "still running after " << o.seconds << " s";
        EXPECT_EQ(o.exitCode, c.exitCode) << o.err;
        if (c.message) {
            EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        }
        if (c.check) c.check(mWork, o);
    }
}

TEST_F(Hostile, StartGateFifoDoesNotBlockTheLoop)
{
    // The gate exists, so playback waits; the loop must go on turning (and
    // take a quit request) instead of hanging in the opening of the FIFO.
    ASSERT_TRUE(makeFifo(mWork / "gate.fifo"));
    const Outcome o = run({"--demo", "finish.demo"}, {{"GUI_DEMO_START_GATE", "@WORK@/gate.fifo"}}, 20, 2048, 3.0);
    EXPECT_FALSE(o.timedOut) << "blocked";
    EXPECT_EQ(o.exitCode, 0) << o.err;
}

TEST_F(Hostile, LongLoadShowsProgressAndEndsOnAQuitRequest)
{
    // Big enough to take well over a second to load here.
    std::string shapes;
    for (int i = 1; i <= 150000; ++i) {
        const std::string x = std::to_string(i * 10);
        shapes += "<Shape Id=\"" + std::to_string(i) + "\" Name=\"L\" Type=\"Link\"><Nodes><Node Id=\"0\" X=\"" + x +
                  "\" Y=\"0\"/><Node Id=\"1\" X=\"" + x + "\" Y=\"0\"/><Node Id=\"2\" X=\"" + x +
                  "\" Y=\"0\"/><Node Id=\"3\" X=\"" + x + "\" Y=\"0\"/></Nodes><ConnectionNodes>"
                  "<Node Id=\"0\" Edge=\"0\" Percent=\"50\"/></ConnectionNodes></Shape>\n";
    }
    // The CDATA section at the end makes the streaming reader hand the file
    // over to the tree reader after it has read it all: the longest way a
    // file can take, so that the load outlasts the quit request on any machine.
    writeFile(mWork / "big.vlm", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Map>\n" + shapes +
                                     "<MapInitScript><![CDATA[x]]></MapInitScript>\n</Map>\n");

    const Outcome o = run({"big.vlm"}, {}, 60, 4096, 1.5);
    ASSERT_FALSE(o.timedOut);
    ASSERT_GT(o.termAt, 0) << "the load ended before the quit request: make the file bigger";
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.err.find("kann nicht geladen werden"), std::string::npos) << "closing is not a failed load";
    EXPECT_NE(o.out.find("The window was closed while the diagram was loading"), std::string::npos);
    EXPECT_LT(o.seconds - o.termAt, 3.0) << "the quit request was not taken during the load";
    EXPECT_NE(o.out.find("Showing the progress of loading"), std::string::npos) << "no progress bar shown";
}

TEST_F(Hostile, WithoutADisplayTheProgramSaysSoAndEnds)
{
    writeFile(mWork / "a.vlm", diagramWithCaption(10));
    const Outcome o = run({"a.vlm"}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}}, 15);
    EXPECT_FALSE(o.timedOut) << "ran on invisibly";
    EXPECT_EQ(o.exitCode, 1) << o.err;
    EXPECT_NE(o.err.find("Keine Anzeige gefunden"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("xvfb-run"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(mProgramDir / "velmaris.ini")) << "nothing is written";
    EXPECT_NE(o.out.find("SDL video driver: offscreen"), std::string::npos) << o.out;

    // Asked for explicitly, the headless driver still plays a screenplay.
    const Outcome headless = run({"--testmode", "--demo", "finish.demo"},
                                 {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", "dummy"}}, 30);
    EXPECT_EQ(headless.exitCode, 0) << headless.err;
    EXPECT_NE(headless.err.find("Testmodus: bestanden"), std::string::npos) << headless.err;
    EXPECT_NE(headless.out.find("SDL video driver: dummy"), std::string::npos);
}

// Careful file access: reading only regular files (FIFOs and devices neither
// block nor get read), the size limit, cancelling, and writing that creates or
// replaces only regular files and writes through symbolic links.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "SafeFile.h"
#include "corekitc.h"

namespace fs = std::filesystem;
using corekit::FileResult;
using corekit::FileStatus;

namespace {

class SafeFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "safefileXXXXXX").string();
        // mkdtemp needs a writable buffer ending in XXXXXX, and std::string::data() is non-const
        // since C++17.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mDir = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code overload keeps TearDown from throwing.
        fs::remove_all(mDir, ec);
    }
    std::string path(const std::string& name) const { return (mDir / name).string(); }
    void write(const std::string& name, const std::string& text) const
    {
        // The temporary ofstream closes at the end of the statement, so the content is on disk
        // afterwards.
        std::ofstream(path(name), std::ios::binary) << text;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A character device like /dev/null, made inside the test folder (root only).
    bool makeDevice(const std::string& name) const
    {
        // Without root, the && stops before mknod and the result is false.
        return geteuid() == 0 && mknod(path(name).c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    }
    static bool isFifo(const std::string& p)
    {
        struct stat st;
        // lstat inspects the entry itself, so a symbolic link to a FIFO does not count.
        return lstat(p.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    }

    fs::path mDir;
};

}  // namespace

TEST_F(SafeFileTest, ReadTakesRegularFilesAndRefusesEverythingElseAtOnce)
{
    write("plain.txt", "hello");
    fs::create_symlink("plain.txt", path("link.txt"));
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    fs::create_directory(path("folder"));
    fs::create_symlink("pipe", path("link-to-pipe"));
    write("large.bin", "x");
    fs::resize_file(path("large.bin"), 1000);  // sparse

    struct Case {
        std::string path;
        uint64_t limit;
        FileStatus status;
        int error;
        std::string content;
    };
    // A limit equal to the size passes. error stays 0 unless the status is SystemError. A folder
    // gives SystemError with EISDIR, while a FIFO, a link to one and /dev/zero give NotRegular. On
    // every failure the old content is replaced by "".
    const Case cases[] = {
        {path("plain.txt"), 100, FileStatus::Ok, 0, "hello"},
        {path("link.txt"), 100, FileStatus::Ok, 0, "hello"},
        {path("plain.txt"), 5, FileStatus::Ok, 0, "hello"},  // exactly the limit
        {path("missing"), 100, FileStatus::SystemError, ENOENT, ""},
        {path("folder"), 100, FileStatus::SystemError, EISDIR, ""},
        {path("pipe"), 100, FileStatus::NotRegular, 0, ""},
        {path("link-to-pipe"), 100, FileStatus::NotRegular, 0, ""},
        {"/dev/zero", 100, FileStatus::NotRegular, 0, ""},
        {path("large.bin"), 999, FileStatus::TooLarge, 0, ""},
        // Reports a size of 0 and still has content: the limit holds while reading.
        {"/proc/self/maps", 10, FileStatus::TooLarge, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string content = "previous";
        const auto start = std::chrono::steady_clock::now();
        const FileResult r = corekit::ReadRegularFile(c.path, c.limit, content);
        // The two-second bound catches an open that would wait for a writer on the FIFO.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "blocked";
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(content, c.content);
    }
}

TEST_F(SafeFileTest, ReasonsAreTheSystemTextOrShortGermanWords)
{
    std::string content;
    // System errors use the strerror text, and OutOfMemory uses the ENOMEM text. The size reason
    // states the limit in MiB: 2 << 20 bytes is 2 MiB, and the file is 3 MiB.
    EXPECT_EQ(corekit::ReadRegularFile(path("missing"), 10, content).reason(), std::strerror(ENOENT));
    EXPECT_EQ(corekit::ReadRegularFile("/dev/zero", 10, content).reason(), "keine reguläre Datei");
    write("big", std::string(3 << 20, 'x'));
    EXPECT_EQ(corekit::ReadRegularFile(path("big"), 2 << 20, content).reason(), "größer als 2 MiB");
    FileResult memory;
    memory.status = FileStatus::OutOfMemory;
    EXPECT_EQ(memory.reason(), std::strerror(ENOMEM));
}

TEST_F(SafeFileTest, ProgressCountsTheBytesAndCanCancel)
{
    const std::string text(3 << 20, 'a');
    write("data", text);
    std::vector<uint64_t> seen;
    std::string content;
    // The callback receives the bytes read so far and the file size. The last call reports done
    // equal to the total.
    FileResult r = corekit::ReadRegularFile(path("data"), 10 << 20, content, [&](uint64_t done, uint64_t total) {
        EXPECT_EQ(total, text.size());
        seen.push_back(done);
        return true;
    });
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(content, text);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), text.size());

    // Returning false ends the read with Cancelled and leaves content empty, not partly filled.
    r = corekit::ReadRegularFile(path("data"), 10 << 20, content, [](uint64_t, uint64_t) { return false; });
    EXPECT_EQ(r.status, FileStatus::Cancelled);
    EXPECT_TRUE(content.empty());
}

TEST_F(SafeFileTest, WriteTargetFollowsLinksAndRefusesOtherKinds)
{
    write("real.ini", "x");
    fs::create_symlink("real.ini", path("one"));
    fs::create_symlink(path("one"), path("two"));      // absolute, chained
    fs::create_symlink("later.ini", path("dangling"));  // target not there yet
    fs::create_symlink("loop", path("loop"));
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    fs::create_symlink("pipe", path("to-pipe"));

    struct Case {
        std::string path;
        FileStatus status;
        std::string target;
    };
    // The target is the path the bytes would end up in. Relative and chained absolute links are
    // followed. A dangling link yields its missing target, so writing creates it. A link to itself
    // gives SystemError, and a FIFO or a link to one gives NotRegular.
    const Case cases[] = {
        {path("real.ini"), FileStatus::Ok, path("real.ini")},
        {path("new.ini"), FileStatus::Ok, path("new.ini")},
        {path("one"), FileStatus::Ok, path("real.ini")},
        {path("two"), FileStatus::Ok, path("real.ini")},
        {path("dangling"), FileStatus::Ok, path("later.ini")},
        {path("loop"), FileStatus::SystemError, ""},
        {path("pipe"), FileStatus::NotRegular, ""},
        {path("to-pipe"), FileStatus::NotRegular, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string target;
        const FileResult r = corekit::ResolveWriteTarget(c.path, target);
        EXPECT_EQ(r.status, c.status);
        if (r.ok()) {
            // lexically_normal lets a link's relative text compare equal to the joined path.
            EXPECT_EQ(fs::path(target).lexically_normal(), fs::path(c.target).lexically_normal());
        }
    }
}

TEST_F(SafeFileTest, AtomicReplaceWritesThroughALinkAndLeavesNonRegularFilesAlone)
{
    write("real.ini", "old");
    // The 0640 mode is checked after the replace, so the new file must take over the old
    // permissions.
    chmod(path("real.ini").c_str(), 0640);
    fs::create_symlink("real.ini", path("link.ini"));
    ASSERT_TRUE(corekit::ReplaceFileAtomically(path("link.ini"), "new").ok());
    // The replacement lands on the link's target; the link entry itself remains a symbolic link.
    EXPECT_TRUE(fs::is_symlink(path("link.ini"))) << "the link stays a link";
    EXPECT_EQ(read("real.ini"), "new");
    EXPECT_EQ(fs::status(path("real.ini")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    // The FIFO is refused and is still a FIFO afterwards.
    EXPECT_EQ(corekit::ReplaceFileAtomically(path("pipe"), "data").status, FileStatus::NotRegular);
    EXPECT_TRUE(isFifo(path("pipe")));

    // Nothing but the three entries: no temporary file is left behind.
    size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(mDir)) {
        (void)entry;
        ++entries;
    }
    // The three entries are real.ini, link.ini and pipe.
    EXPECT_EQ(entries, 3u);
}

TEST_F(SafeFileTest, OpenForWritingCreatesOrEmptiesOnlyRegularFiles)
{
    write("old.txt", "old content");
    FileResult r;
    // true empties an existing regular file, and false still creates a missing one.
    int fd = corekit::OpenRegularForWriting(path("old.txt"), true, r);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(read("old.txt"), "");

    fd = corekit::OpenRegularForWriting(path("fresh.txt"), false, r);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "x", 1), 1);
    close(fd);
    EXPECT_EQ(read("fresh.txt"), "x");

    // A FIFO without a reader would block a plain open for ever.
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    // The FIFO gives -1 and NotRegular without waiting for a reader, and is left in place.
    EXPECT_EQ(corekit::OpenRegularForWriting(path("pipe"), true, r), -1);
    EXPECT_EQ(r.status, FileStatus::NotRegular);
    EXPECT_TRUE(isFifo(path("pipe")));

    // A directory gives -1, with EISDIR in r.error.
    EXPECT_EQ(corekit::OpenRegularForWriting(mDir.string(), true, r), -1);
    EXPECT_EQ(r.error, EISDIR);
}

TEST_F(SafeFileTest, DeviceNodeIsNeverReadWrittenOrReplaced)
{
    if (!makeDevice("device"))
        GTEST_SKIP() << "creating a device node needs root";
    const std::string device = path("device");
    std::string content;
    EXPECT_EQ(corekit::ReadRegularFile(device, 100, content).status, FileStatus::NotRegular);
    FileResult r;
    EXPECT_EQ(corekit::OpenRegularForWriting(device, true, r), -1);
    EXPECT_EQ(r.status, FileStatus::NotRegular);
    EXPECT_EQ(corekit::ReplaceFileAtomically(device, "x").status, FileStatus::NotRegular);
    struct stat st;
    ASSERT_EQ(lstat(device.c_str(), &st), 0);
    // The entry is still a character device after the read, the open and the replace attempts.
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device was replaced";
}

TEST_F(SafeFileTest, CatalogThatIsAFifoIsRefusedWithoutBlocking)
{
    ASSERT_EQ(mkfifo(path("de.mo").c_str(), 0600), 0);
    // A FIFO and a device catalogue are both refused with false, and the test would hang if either
    // were opened for reading.
    EXPECT_FALSE(ckTrAddMoFile("velmaris-safefile-test", "de", path("de.mo")));
    EXPECT_FALSE(ckTrAddMoFile("velmaris-safefile-test", "de", "/dev/zero"));
}

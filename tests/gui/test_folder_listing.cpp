// Folder reading and path arithmetic of the file chooser, on real folders in a
// temporary directory.
#include "GuiFolderListing.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Each test gets its own folder named after the pid and the test name, cleared before use. The
// destructor removes it with an error_code so that a failing removal cannot throw.
struct TempFolder {
  fs::path path;
  TempFolder() {
    path = fs::temp_directory_path() /
           ("velmaris-folder-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  void file(const std::string& name) { std::ofstream(path / name) << "x"; }
  void folder(const std::string& name) { fs::create_directories(path / name); }
};

// Collects display, the shown text; name keeps the raw bytes.
std::vector<std::string> shown(const std::vector<GuiFolderEntry>& entries) {
  std::vector<std::string> out;
  for (const GuiFolderEntry& e : entries) out.push_back(e.display);
  return out;
}

}  // namespace

// ".." comes first, then folders with a slash, then files whose extension matches ignoring case.
// Hidden entries are left out, and "a.vlm.bak" and "vlm" do not match. ordner.vlm is still a
// folder. Symlinks count as their target, and a dangling one counts as a file.
TEST(GuiFolderListingTest, UpFirstThenFoldersThenAcceptedFilesEachSortedIgnoringCase) {
  TempFolder t;
  for (const char* f : {"Beta.vlm", "alpha.VLM", "gamma.txt", ".hidden.vlm", "a.vlm.bak", "vlm", "c.vlm"}) t.file(f);
  for (const char* d : {"Zeta", "alpha", "b-dir", "b", ".versteckt", "ordner.vlm"}) t.folder(d);
  fs::create_directory_symlink(t.path / "Zeta", t.path / "link");
  fs::create_symlink(t.path / "c.vlm", t.path / "zz.vlm");
  fs::create_symlink(t.path / "fehlt", t.path / "kaputt.vlm");  // dangling: shown as a file

  std::vector<GuiFolderEntry> entries;
  ASSERT_EQ(GuiFolderListing::read(t.path.string(), {".vlm"}, entries), GuiFolderListing::Status::Ok);
  EXPECT_EQ(shown(entries), (std::vector<std::string>{"..", "alpha/", "b/", "b-dir/", "link/", "ordner.vlm/", "Zeta/",
                                                      "alpha.VLM", "Beta.vlm", "c.vlm", "kaputt.vlm", "zz.vlm"}));
  EXPECT_EQ(entries[0].kind, GuiFolderEntry::Up);
  EXPECT_EQ(entries[4].kind, GuiFolderEntry::Folder);
  EXPECT_EQ(entries[4].name, "link");
  EXPECT_EQ(entries[7].kind, GuiFolderEntry::File);

  // Without extensions every file counts; the root has no way up.
  ASSERT_EQ(GuiFolderListing::read(t.path.string(), {}, entries), GuiFolderListing::Status::Ok);
  // With no filter: 1 up, 6 folders (alpha, b, b-dir, link, ordner.vlm, Zeta) and 8 files
  // (Beta.vlm, alpha.VLM, gamma.txt, a.vlm.bak, vlm, c.vlm, zz.vlm, kaputt.vlm); the two hidden
  // entries still stay out.
  EXPECT_EQ(entries.size(), 1u + 6u + 8u);
  ASSERT_EQ(GuiFolderListing::read("/", {}, entries), GuiFolderListing::Status::Ok);
  ASSERT_FALSE(entries.empty());
  // "/" has no parent, so there is no ".." row.
  EXPECT_NE(entries[0].kind, GuiFolderEntry::Up);
}

TEST(GuiFolderListingTest, NamesThatAreNotUtf8AreShownRepairedAndKeepTheirBytes) {
  TempFolder t;
  const std::string bad = "bad\xff\xfe.vlm";
  t.file(bad);
  t.file("gr\xc3\xbc\xc3\x9f.vlm");  // valid UTF-8 stays as it is
  std::vector<GuiFolderEntry> entries;
  // Each of the two invalid bytes becomes its own U+FFFD. After "..", bad sorts before gr.
  ASSERT_EQ(GuiFolderListing::read(t.path.string(), {".vlm"}, entries), GuiFolderListing::Status::Ok);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].name, bad);
  EXPECT_EQ(entries[1].display, "bad\xEF\xBF\xBD\xEF\xBF\xBD.vlm");
  EXPECT_EQ(entries[2].display, "gr\xc3\xbc\xc3\x9f.vlm");

  // Each byte that cannot begin or continue a valid sequence becomes one U+FFFD. An overlong pair
  // gives two, a surrogate gives three and a value above U+10FFFF gives four, while a lead byte
  // cut short gives one. A valid four-byte sequence is kept.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"\xc3\xa4", "\xc3\xa4"},
      {"\xc3", "\xEF\xBF\xBD"},                               // cut short
      {"\xc0\xaf", "\xEF\xBF\xBD\xEF\xBF\xBD"},               // overlong
      {"\xed\xa0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xf4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(GuiFolderListing::repairUtf8(c.in), c.out) << c.in;
}

TEST(GuiFolderListingTest, MissingAndNonFolderPathsAreNotFound) {
  TempFolder t;
  t.file("datei.vlm");
  // Pre-filled so the test can check that a failed read leaves entries as it was.
  std::vector<GuiFolderEntry> entries{{GuiFolderEntry::File, "bleibt", "bleibt"}};
  EXPECT_EQ(GuiFolderListing::read((t.path / "fehlt").string(), {}, entries), GuiFolderListing::Status::NotFound);
  // A regular file is not a folder, so it gives NotFound as well.
  EXPECT_EQ(GuiFolderListing::read((t.path / "datei.vlm").string(), {}, entries), GuiFolderListing::Status::NotFound);
  ASSERT_EQ(entries.size(), 1u);  // left as it was
  EXPECT_EQ(entries[0].name, "bleibt");
}

TEST(GuiFolderListingTest, PathsAreMadeAbsoluteLexically) {
  ::setenv("HOME", "/home/anna", 1);
  struct Case {
    const char* path;
    const char* base;
    const char* out;
  } cases[] = {
      {"a.vlm", "/tmp", "/tmp/a.vlm"},     {"/x/y/", "/tmp", "/x/y"},
      {"../b", "/tmp/sub", "/tmp/b"},      {"./c//d", "/tmp", "/tmp/c/d"},
      {"../../..", "/tmp", "/"},           {"~", "/tmp", "/home/anna"},
      {"~/Bilder/x.vlm", "/tmp", "/home/anna/Bilder/x.vlm"},
      {"~anna", "/tmp", "/tmp/~anna"},     {"", "/tmp", "/tmp"},
  };
  // Relative paths are joined to base and normalized without touching the file system. A trailing
  // slash is dropped, ".." stops at "/", "~" and "~/" use HOME, "~name" stays a plain name, and ""
  // gives base.
  for (const Case& c : cases) EXPECT_EQ(GuiFolderListing::absolute(c.path, c.base), c.out) << c.path;
  EXPECT_EQ(GuiFolderListing::parentOf("/a/b"), "/a");
  EXPECT_EQ(GuiFolderListing::parentOf("/a"), "/");
  EXPECT_EQ(GuiFolderListing::baseName("/a/b.vlm"), "b.vlm");
  for (const char* with : {"a.vlm", "x/a.b", "a.b.c"}) EXPECT_TRUE(GuiFolderListing::hasExtension(with)) << with;
  // A leading dot marks a hidden name, not an extension, as does a dot with nothing after it; a
  // dot in a folder part does not count either.
  for (const char* without : {"a", ".vlm", "a.", "x.y/a"}) EXPECT_FALSE(GuiFolderListing::hasExtension(without)) << without;
  // Matching ignores case and accepts extensions given with or without the leading dot; ".vlm"
  // alone has no extension, and "vlmx" is not "vlm".
  EXPECT_TRUE(GuiFolderListing::hasAcceptedExtension("A.VLM", {"vlm"}));
  EXPECT_FALSE(GuiFolderListing::hasAcceptedExtension(".vlm", {".vlm"}));
  EXPECT_FALSE(GuiFolderListing::hasAcceptedExtension("a.vlmx", {".vlm", ".png"}));
}

// The files around a document: the recent-file list, recovery files and the reasons
// the diagram reader and writer give when they fail. Real files in a temporary folder.
#include "Map.h"
#include "RecentFiles.h"
#include "RecoveryFile.h"
#include "Shape.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes, so two written files can be compared byte for byte.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Copies the fixed-size array, empty slots included, into a vector so gtest can compare it with an
// expected list and print both on a mismatch.
std::vector<std::string> entries(const std::string (&list)[kRecentFileCount]) {
  std::vector<std::string> out;
  for (const std::string& e : list) out.push_back(e);
  return out;
}

TEST(RecentFiles, PushPutsFirstWithoutDuplicatesAndDropsTheOldest) {
  struct Case {
    const char* what;
    std::vector<std::string> before;
    std::string pushed;
    std::vector<std::string> after;  // the first entries; the rest are empty
  };
  // The full-list case expects "/10" to fall off after one push, which holds only while
  // kRecentFileCount is 10.
  const std::vector<std::string> ten = {"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8", "/9", "/10"};
  const Case cases[] = {
      {"into an empty list", {}, "/a.vlm", {"/a.vlm"}},
      {"a new path", {"/a", "/b"}, "/c", {"/c", "/a", "/b"}},
      {"a path already listed moves up", {"/a", "/b", "/c"}, "/c", {"/c", "/a", "/b"}},
      {"the first again", {"/a", "/b"}, "/a", {"/a", "/b"}},
      {"a full list loses its oldest", ten, "/neu", {"/neu", "/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8", "/9"}},
      {"gaps close", {"", "/a", "", "/b"}, "/c", {"/c", "/a", "/b"}},
      {"an empty path changes nothing", {"/a"}, "", {"/a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string list[kRecentFileCount];
    // Only the case's entries are filled in from the front; every later slot stays an empty
    // string, which is how the list marks unused places.
    for (size_t i = 0; i < c.before.size(); ++i) list[i] = c.before[i];
    recentFilesPush(list, c.pushed);
    std::vector<std::string> expected = c.after;
    expected.resize(kRecentFileCount);
    // For an empty push the expectation is rebuilt from the starting list rather than from
    // `after`, so the list must come back exactly as it went in.
    if (c.pushed.empty()) {
      expected = c.before;
      expected.resize(kRecentFileCount);
    }
    EXPECT_EQ(entries(list), expected);
  }
}

TEST(RecentFiles, RemoveTakesEveryEntryOfThePathAndClosesTheGap) {
  // "/a" sits at index 0 and index 2; both must go, and "/b" and "/c" slide to the front with the
  // tail left empty.
  std::string list[kRecentFileCount] = {"/a", "/b", "/a", "/c"};
  recentFilesRemove(list, "/a");
  std::vector<std::string> expected = {"/b", "/c"};
  expected.resize(kRecentFileCount);
  EXPECT_EQ(entries(list), expected);
}

class DocumentFiles : public ::testing::Test {
 protected:
  fs::path tmp;
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "velmaris-docfiles-XXXXXX").string();
    // mkdtemp replaces the six X with a unique suffix in the string's own buffer and creates the
    // folder, so `tmp` is assigned only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    tmp = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    fs::remove_all(tmp, ec);
  }
};

TEST_F(DocumentFiles, RecoveryFolderFollowsXdgStateHomeThenHome) {
  struct Case {
    const char* state;  // null: unset
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/var/zustand", "/home/anna", "/var/zustand/velmaris"},
      {nullptr, "/home/anna", "/home/anna/.local/state/velmaris"},
      {"relativ/pfad", "/home/anna", "/home/anna/.local/state/velmaris"},  // only absolute paths count
      {nullptr, nullptr, ""},
  };
  const char* oldState = getenv("XDG_STATE_HOME");
  const char* oldHome = getenv("HOME");
  // Later setenv or unsetenv calls can overwrite what getenv returned, so the values are copied
  // first; the raw pointers serve afterwards only to tell set from unset.
  const std::string savedState = oldState ? oldState : "", savedHome = oldHome ? oldHome : "";
  for (const Case& c : cases) {
    if (c.state) setenv("XDG_STATE_HOME", c.state, 1); else unsetenv("XDG_STATE_HOME");
    if (c.home) setenv("HOME", c.home, 1); else unsetenv("HOME");
    // The order of cases shows the rule: an absolute XDG_STATE_HOME wins, a relative one is
    // ignored in favour of HOME/.local/state, and with neither variable the folder is empty.
    EXPECT_EQ(recovery::folder(), c.expected);
  }
  if (oldState) setenv("XDG_STATE_HOME", savedState.c_str(), 1); else unsetenv("XDG_STATE_HOME");
  if (oldHome) setenv("HOME", savedHome.c_str(), 1); else unsetenv("HOME");
}

TEST_F(DocumentFiles, RecoveryFileNamesKeepDocumentsApart) {
  const std::string a = recovery::fileFor("/s", "/home/anna/plan.vlm");
  const std::string b = recovery::fileFor("/s", "/home/ben/plan.vlm");
  // rfind with position 0 is a starts-with test: the name begins with the folder, then the
  // document's base name and a dash, while the two different full paths must still give different
  // names.
  EXPECT_EQ(a.rfind("/s/plan-", 0), 0u) << a;
  EXPECT_NE(a, b);
  // The name is stable: the same document path gives the same recovery file on every call.
  EXPECT_EQ(a, recovery::fileFor("/s", "/home/anna/plan.vlm"));
  EXPECT_EQ(recovery::fileFor("/s", ""), "/s/Unbenannt.vlm");
}

TEST_F(DocumentFiles, RecoveryCopyLeavesTheDocumentStateAndIsNewerThanItsDocument) {
  Map map;
  map.addRectangle(0, 0, 100, 50);
  map.mFilename = (tmp / "plan.vlm").string();
  // The document must exist on disk so its modification time can be moved later.
  std::ofstream(map.mFilename) << "alt";
  // Neither "a" nor "b" exists yet, so write must create both levels.
  const std::string copy = recovery::fileFor((tmp / "a" / "b").string(), map.mFilename);
  std::string error;
  ASSERT_TRUE(recovery::write(map, copy, error)) << error;
  EXPECT_TRUE(map.isModified());
  EXPECT_EQ(map.mFilename, (tmp / "plan.vlm").string());
  // Masking with perms::all drops setuid, setgid and sticky bits; the folder it made must be
  // readable, writable and searchable by the owner only.
  EXPECT_EQ(fs::status(tmp / "a" / "b").permissions() & fs::perms::all, fs::perms::owner_all);

  // The copy reads back as the diagram.
  Map back;
  ASSERT_TRUE(back.loadMap(copy.c_str()));
  EXPECT_EQ(back.mMapLayer[0]->mShapes.size(), 1u);

  // Only the timestamp order decides: a document five seconds older than the copy makes the copy
  // newer, five seconds younger does not.
  fs::last_write_time(map.mFilename, fs::last_write_time(copy) - std::chrono::seconds(5));
  EXPECT_TRUE(recovery::isNewer(copy, map.mFilename));
  fs::last_write_time(map.mFilename, fs::last_write_time(copy) + std::chrono::seconds(5));
  EXPECT_FALSE(recovery::isNewer(copy, map.mFilename));
  EXPECT_TRUE(recovery::isNewer(copy, ""));  // an unnamed document has nothing newer
  EXPECT_TRUE(recovery::isNewer(copy, (tmp / "gibt-es-nicht.vlm").string()));

  EXPECT_TRUE(recovery::remove(copy));
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(recovery::remove(copy));  // already gone: no failure
  // Once the copy is gone it is never newer, whatever the document's time.
  EXPECT_FALSE(recovery::isNewer(copy, map.mFilename));
}

TEST_F(DocumentFiles, RecoveryWriteReportsAFolderThatCannotBeMade) {
  Map map;
  std::ofstream(tmp / "datei") << "x";
  std::string error;
  // "datei" is a regular file, so no folder can be created below it and write must fail with a
  // reason.
  EXPECT_FALSE(recovery::write(map, (tmp / "datei" / "sub" / "k.vlm").string(), error));
  EXPECT_FALSE(error.empty());
}

TEST_F(DocumentFiles, ReaderAndWriterSayWhyTheyFailed) {
  Map map;
  const std::string missing = (tmp / "fehlt.vlm").string();
  EXPECT_FALSE(map.loadMap(missing.c_str()));
  // The reason is the system's error text for a missing file.
  EXPECT_EQ(map.mFileError, "No such file or directory");

  std::ofstream(tmp / "kaputt.vlm") << "<Map><Shape";
  EXPECT_FALSE(map.loadMap((tmp / "kaputt.vlm").c_str()));
  // The parser's reason follows a fixed prefix; only the prefix is checked.
  EXPECT_EQ(map.mFileError.rfind("not well-formed: ", 0), 0u) << map.mFileError;

  map.clear();
  map.addRectangle(0, 0, 10, 10);
  const std::string into = (tmp / "ordner-fehlt" / "x.vlm").string();
  EXPECT_FALSE(map.saveMap(into.c_str()));
  EXPECT_EQ(map.mFileError, "No such file or directory");
  EXPECT_TRUE(map.isModified());
  EXPECT_EQ(map.mFilename, "") << "a failed save keeps the file name";

  const std::string good = (tmp / "gut.vlm").string();
  ASSERT_TRUE(map.saveMap(good.c_str()));
  EXPECT_EQ(map.mFileError, "");
  EXPECT_EQ(map.mFilename, good);
  EXPECT_FALSE(map.isModified());
  map.clear();
  ASSERT_TRUE(map.loadMap(good.c_str()));
  EXPECT_EQ(map.mFileError, "");
}

TEST_F(DocumentFiles, CopyAndSaveWriteTheSameBytes) {
  Map map;
  map.addRectangle(0, 0, 100, 50);
  map.addCircle(200, 200, 30);
  ASSERT_TRUE(map.writeMapCopy((tmp / "kopie.vlm").c_str()));
  ASSERT_TRUE(map.saveMap((tmp / "echt.vlm").c_str()));
  // writeMapCopy and saveMap must produce identical bytes for the same diagram.
  EXPECT_EQ(readFile(tmp / "kopie.vlm"), readFile(tmp / "echt.vlm"));
}

}  // namespace

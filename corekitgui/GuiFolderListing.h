// GuiFolderListing: reads one folder for the file chooser and turns paths into the
// texts it shows. Entries keep their names as the real bytes from the file system
// (which need not be UTF-8) next to a repaired UTF-8 text for display. Plain helper
// without state; the chooser owns the entries it gets.
#pragma once

#include <string>
#include <vector>

struct GuiFolderEntry {
  enum Kind { Up = 0, Folder = 1, File = 2 };
  Kind kind;
  std::string name;     // real bytes of the name ("" for the way up)
  std::string display;  // what the list shows: "..", "name/" or "name", valid UTF-8
};

class GuiFolderListing {
 public:
  enum class Status { Ok, NotFound, Unreadable };

  // Reads `dir` (absolute): ".." first unless dir is the root, then the sub-folders,
  // then the files whose extension is accepted (all files when `extensions` is
  // empty); each group sorted case-insensitively; names starting with "." are left
  // out. Links count as what they point to. On failure `out` is left unchanged.
  static Status read(const std::string& dir, const std::vector<std::string>& extensions,
                     std::vector<GuiFolderEntry>& out);

  // Valid UTF-8 with every byte that is not part of a well-formed sequence replaced
  // by U+FFFD.
  static std::string repairUtf8(const std::string& bytes);

  // Whether the name ends with one of the extensions (".vlm" or "vlm"), ignoring
  // ASCII case. An empty list accepts every name.
  static bool hasAcceptedExtension(const std::string& name, const std::vector<std::string>& extensions);
  // Whether the last component of a name carries an extension ("a.b" yes; ".b",
  // "a." and "a" no).
  static bool hasExtension(const std::string& name);

  // `path` made absolute against `base` ("~" and "~/..." start at $HOME), with ".",
  // ".." and repeated slashes resolved lexically and no trailing slash (except "/").
  static std::string absolute(const std::string& path, const std::string& base);
  // The folder part of an absolute path ("/" for "/x").
  static std::string parentOf(const std::string& path);
  // The last component of an absolute path ("" for "/").
  static std::string baseName(const std::string& path);
  static std::string join(const std::string& dir, const std::string& name);

  static bool isDirectory(const std::string& path);
  static bool exists(const std::string& path);
};

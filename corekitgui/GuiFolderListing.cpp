// GuiFolderListing: folder reading, sorting, UTF-8 repair and path arithmetic.
#include "GuiFolderListing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

namespace {

// Deleter for the unique_ptr in read, so the folder handle is closed on every return, including
// the Unreadable return after a failed readdir.
struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

// Only A–Z are folded; bytes of multi-byte UTF-8 sequences are 0x80 or above and pass unchanged,
// so folding never breaks a repaired name.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerAscii(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = lowerAscii(c);
  return out;
}

// Pairs the sort key with its entry so the key is computed once per entry, not on every
// comparison.
struct Sortable {
  std::string key;  // lower-cased display text
  GuiFolderEntry entry;
};

// Compares the case-folded text first; ties such as "Readme" and "readme" fall back to the raw
// bytes, so two different names never compare equal.
bool before(const Sortable& a, const Sortable& b) {
  if (a.key != b.key) return a.key < b.key;
  return a.entry.name < b.entry.name;
}

// Length of the well-formed UTF-8 sequence at s[i], or 0 when the byte there does
// not start one (overlong forms, surrogates and values above U+10FFFF included).
size_t sequenceLength(const std::string& s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) return 1;
  size_t n = 0;
  unsigned long cp = 0, min = 0;
  // The lead byte picks the length and the smallest code point that length may encode; e.g. C1 81
  // decodes to 0x41, below the minimum 0x80, so it is rejected as overlong.
  if ((c & 0xE0) == 0xC0) {
    n = 2; cp = c & 0x1F; min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3; cp = c & 0x0F; min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4; cp = c & 0x07; min = 0x10000;
  } else {
    // Continuation bytes (10xxxxxx) and bytes F8–FF cannot start a sequence.
    return 0;
  }
  // A sequence cut off by the end of the string is invalid; only its lead byte is replaced and
  // repairUtf8 goes on with the next byte.
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // E.g. ED A0 80 decodes to 0xD800, a surrogate, and is rejected although its bytes are well
  // shaped.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string GuiFolderListing::repairUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = sequenceLength(bytes, i);
    // One U+FFFD per bad byte, then the scan resumes one byte on; a truncated E2 82 therefore
    // yields two replacements, because 82 alone cannot start a sequence either.
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(bytes, i, n);
      i += n;
    }
  }
  return out;
}

bool GuiFolderListing::hasExtension(const std::string& name) {
  // Only the part after the last slash counts, so "dir.v/file" has no extension.
  const std::string base = name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
  const size_t dot = base.find_last_of('.');
  // dot > 0 rejects hidden names like ".b"; dot + 1 < size rejects a trailing dot like "a.".
  return dot != std::string::npos && dot > 0 && dot + 1 < base.size();
}

bool GuiFolderListing::hasAcceptedExtension(const std::string& name, const std::vector<std::string>& extensions) {
  if (extensions.empty()) return true;
  const std::string lower = lowerAscii(name);
  for (const std::string& e : extensions) {
    if (e.empty()) continue;
    // A dot is added when missing, so "vlm" and ".vlm" match the same names; the size check then
    // keeps a name that is only the extension, such as ".vlm", from matching.
    const std::string ext = lowerAscii(e[0] == '.' ? e : "." + e);
    if (lower.size() > ext.size() && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0) return true;
  }
  return false;
}

bool GuiFolderListing::isDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool GuiFolderListing::exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string GuiFolderListing::absolute(const std::string& path, const std::string& base) {
  std::string full;
  // E.g. "~/docs" with HOME=/home/u becomes "/home/u//docs"; the doubled slash is dropped by the
  // split below, and an unset or empty HOME starts at "/".
  if (!path.empty() && path[0] == '/') {
    full = path;
  } else if (path == "~" || path.rfind("~/", 0) == 0) {
    const char* home = std::getenv("HOME");
    full = std::string(home && *home ? home : "/") + "/" + path.substr(1);
  } else {
    full = base + "/" + path;
  }
  // Empty parts from repeated slashes are skipped and ".." pops one part, doing nothing at the
  // root, so "/a/../../b" gives "/b"; links are not followed.
  std::vector<std::string> parts;
  size_t i = 0;
  // The <= lets the part after the last slash be read; i = j + 1 then passes the end and stops the
  // loop.
  while (i <= full.size()) {
    size_t j = full.find('/', i);
    if (j == std::string::npos) j = full.size();
    const std::string part = full.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

std::string GuiFolderListing::parentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // slash == 0 covers "/x", whose parent is the root; a path without any slash also yields "/".
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string GuiFolderListing::baseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string GuiFolderListing::join(const std::string& dir, const std::string& name) {
  // Avoids a doubled slash when dir is "/".
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

GuiFolderListing::Status GuiFolderListing::read(const std::string& dir, const std::vector<std::string>& extensions,
                                                std::vector<GuiFolderEntry>& out) {
  // A path that exists but is not a folder reports NotFound before opendir is tried.
  if (!isDirectory(dir)) return Status::NotFound;
  std::unique_ptr<DIR, DirCloser> d(::opendir(dir.c_str()));
  // errno tells a missing folder from one that exists but cannot be opened, e.g. EACCES gives
  // Unreadable.
  if (!d) return errno == ENOENT || errno == ENOTDIR ? Status::NotFound : Status::Unreadable;
  std::vector<Sortable> folders, files;
  // readdir returns null both at the end and on error; errno is reset before every call, so a
  // nonzero value after the loop means an error, not the end.
  errno = 0;
  while (const dirent* e = ::readdir(d.get())) {
    const std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;  // hidden entries, "." and ".."
    bool folder = e->d_type == DT_DIR;
    // Links need their target's kind and DT_UNKNOWN gives no kind, so both are checked with stat
    // on the joined path.
    if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) folder = isDirectory(join(dir, name));
    // The extension filter applies to files only; every visible folder is listed so it can still
    // be entered.
    if (!folder && !hasAcceptedExtension(name, extensions)) continue;
    const std::string repaired = repairUtf8(name);
    const std::string shown = repaired + (folder ? "/" : "");
    // The key comes from the repaired text, so the order follows what is shown, while name keeps
    // the raw bytes for opening.
    Sortable s{lowerAscii(repaired), GuiFolderEntry{folder ? GuiFolderEntry::Folder : GuiFolderEntry::File, name, shown}};
    (folder ? folders : files).push_back(std::move(s));
    errno = 0;
  }
  if (errno != 0) return Status::Unreadable;
  std::sort(folders.begin(), folders.end(), before);
  std::sort(files.begin(), files.end(), before);
  std::vector<GuiFolderEntry> result;
  result.reserve(folders.size() + files.size() + 1);
  // The way up has an empty name; callers tell it apart by kind.
  if (dir != "/") result.push_back(GuiFolderEntry{GuiFolderEntry::Up, "", ".."});
  for (Sortable& s : folders) result.push_back(std::move(s.entry));
  for (Sortable& s : files) result.push_back(std::move(s.entry));
  // out is touched only here, so every failure return above leaves it as it was.
  out.swap(result);
  return Status::Ok;
}

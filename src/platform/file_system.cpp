/*
 * Maps game file names, written with '\' or '/' and in any letter case, onto paths that exist on
 * disk, and wraps file operations around that mapping. ResolvePath normalises separators, then
 * walks the path one component at a time: it tries the exact spelling first and otherwise looks
 * the name up case-insensitively in a per-directory listing cache guarded by a mutex. Most public
 * operations pass their name through ResolvePath first. CreateDirectories and SetWorkingDirectory
 * clear the cache afterwards. Failed reads of absent files go to a separate mutex-guarded log that
 * counts every miss but keeps at most 64 names.
 */
#include "platform/file_system.h"

#include "base/file_io.h"
#include "base/text.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

// Directory listings keyed by directory path, mapping lower-case entry names
// to their spelling on disk.
struct ListingCache {
  std::mutex mutex;
  // Keyed by the directory string exactly as MatchComponent received it ("." for the starting
  // directory of a relative path, otherwise a resolved prefix ending in '/').
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> listings;
};

ListingCache& Cache() {
  // Function-local static, so it is built on first use and its initialisation is thread-safe.
  static ListingCache cache;
  return cache;
}

std::unordered_map<std::string, std::string> ReadListing(const std::string& directory) {
  std::unordered_map<std::string, std::string> names;
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  // An unreadable or missing directory yields an empty map, so every lookup in it misses.
  if (!dir) return names;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // emplace does not overwrite: when "Data" and "DATA" both exist, the one readdir returns first
    // wins, and readdir order is unspecified.
    names.emplace(base::ToLower(name), name);
  }
  ::closedir(dir);
  return names;
}

bool PathExists(const std::string& path) {
  struct stat info;
  // Any stat failure counts as absent, including a permission error, and symbolic links are
  // followed.
  return ::stat(path.c_str(), &info) == 0;
}

// Finds `component` inside `directory` ignoring case; empty when absent.
std::string MatchComponent(const std::string& directory, const std::string& component) {
  std::string key = base::ToLower(component);
  ListingCache& cache = Cache();
  // The lock is held across ReadListing, so concurrent resolutions also wait on each other's
  // directory reads.
  std::lock_guard lock(cache.mutex);
  // The first pass uses the cached listing. On a miss, the second pass re-reads the directory and
  // replaces the entry, so files created since caching are found without ClearPathCache. A
  // directory not cached yet is read on the first pass and read again if the name is still absent.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto it = cache.listings.find(directory);
    if (it == cache.listings.end() || attempt == 1) {
      it = cache.listings.insert_or_assign(directory, ReadListing(directory)).first;
    }
    auto found = it->second.find(key);
    if (found != it->second.end()) return found->second;
  }
  return {};
}

} // namespace

std::string NormalizeSeparators(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    if (c == '\\') c = '/';
    // Skips a '/' that follows another, so "a\\\\b//c" becomes "a/b/c"; a trailing single '/' is
    // kept.
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  return out;
}

std::string ResolvePath(std::string_view name) {
  std::string path = NormalizeSeparators(name);
  // If the normalised path already exists as given, no directory listing is read at all.
  if (path.empty() || PathExists(path)) return path;

  std::string resolved;
  std::size_t start = 0;
  // For an absolute path the root '/' is kept and the walk starts after it.
  if (path[0] == '/') {
    resolved = "/";
    start = 1;
  }
  bool missing = false;
  // Using '<=' makes the text after the last '/' a component too. If the path ends in '/', the
  // last component is empty, and the trailing '/' survives because of the separator rule below.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(start, end - start);
    std::string directory = resolved.empty() ? std::string(".") : resolved;
    // Components that are empty, "." or ".." are copied unchanged. Once one component has no
    // match, the rest are copied as given, e.g. "DATA/new/File.txt" with only "data" present
    // becomes "data/new/File.txt".
    if (!component.empty() && component != "." && component != ".." && !missing) {
      std::string exact = resolved + component;
      // An exact spelling on disk wins over a case-insensitive match.
      if (!PathExists(exact)) {
        std::string match = MatchComponent(directory, component);
        if (match.empty())
          missing = true;
        else
          component = match;
      }
    }
    resolved += component;
    // A '/' is added only where the input had one, so "a/" resolves to "a/" and "a" to "a".
    if (end < path.size()) resolved += '/';
    start = end + 1;
  }
  return resolved;
}

namespace {

// Caps only the stored names; the count keeps growing past it.
constexpr std::size_t kMissingNamesKept = 64;

struct MissingFileLog {
  std::mutex lock;
  std::size_t count = 0;
  std::vector<std::string> names;
};

MissingFileLog& MissingLog() {
  static MissingFileLog log;
  return log;
}

void RecordMissing(std::string_view name) {
  MissingFileLog& log = MissingLog();
  std::lock_guard<std::mutex> hold(log.lock);
  ++log.count;
  // Repeated requests for the same name are recorded each time.
  if (log.names.size() < kMissingNamesKept) log.names.emplace_back(name);
}

} // namespace

std::FILE* OpenFile(std::string_view name, const char* mode) {
  std::FILE* file = std::fopen(ResolvePath(name).c_str(), mode);
  // Counted only for modes starting with 'r' (so "r+" too) and only for ENOENT, under the caller's
  // name rather than the resolved path.
  if (!file && mode[0] == 'r' && errno == ENOENT) RecordMissing(name);
  return file;
}

std::size_t MissingFileCount() {
  std::lock_guard<std::mutex> hold(MissingLog().lock);
  return MissingLog().count;
}

std::vector<std::string> MissingFiles() {
  std::lock_guard<std::mutex> hold(MissingLog().lock);
  // Returns a copy taken under the lock.
  return MissingLog().names;
}

void ResetMissingFiles() {
  std::lock_guard<std::mutex> hold(MissingLog().lock);
  MissingLog().count = 0;
  MissingLog().names.clear();
}

bool FileExists(std::string_view name) {
  struct stat info;
  return ::stat(ResolvePath(name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string MakeAbsolute(std::string_view name, std::string_view base) {
  // The ':' search starts at index 1, so only a ':' after the first character keeps the name as
  // is. An existing file is also kept relative to the current directory. base is prepended with
  // nothing inserted, so "songs/a.mid" with "/opt/game/" gives "/opt/game/songs/a.mid".
  if (name.empty() || name.find(':', 1) != std::string_view::npos || name.front() == '/' || FileExists(name)) {
    return std::string(name);
  }
  return std::string(base) + std::string(name);
}

bool IsDirectory(std::string_view name) {
  struct stat info;
  return ::stat(ResolvePath(name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ReadFile(std::string_view name, std::vector<std::uint8_t>& out, std::size_t maxBytes) {
  const std::string resolved = ResolvePath(name);
  if (base::ReadFileBytes(resolved, out, maxBytes)) return true;
  struct stat info;
  // A stat after the failed read tells an absent file (recorded) from one that exists but is too
  // large or unreadable (not recorded).
  if (::stat(resolved.c_str(), &info) != 0 && errno == ENOENT) RecordMissing(name);
  return false;
}

bool CreateDirectories(std::string_view path) {
  std::string resolved = ResolvePath(path);
  if (resolved.empty()) return false;
  // Starting past a leading '/' makes the first prefix "/a" for "/a/b"; for "a/b" the prefixes are
  // "a", then "a/b".
  std::size_t pos = (resolved[0] == '/') ? 1 : 0;
  bool ok = true;
  while (pos <= resolved.size()) {
    std::size_t end = resolved.find('/', pos);
    if (end == std::string::npos) end = resolved.size();
    std::string prefix = resolved.substr(0, end);
    if (!prefix.empty() && !PathExists(prefix)) {
      // A failed mkdir still counts when the prefix exists afterwards, e.g. another process
      // created it in between.
      ok = ::mkdir(prefix.c_str(), 0755) == 0 || PathExists(prefix);
      if (!ok) break;
    }
    pos = end + 1;
  }
  // Cleared even after a failure, since some levels may already have been created.
  ClearPathCache();
  // The final check fails when the full path exists but is a regular file.
  return ok && IsDirectory(resolved);
}

std::vector<DirectoryEntry> ListDirectory(std::string_view path) {
  std::vector<DirectoryEntry> entries;
  std::string directory = ResolvePath(path);
  if (directory.empty()) directory = ".";
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return entries;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Avoids a doubled '/' when the directory already ends in one, such as "/".
    std::string full = directory + (directory.back() == '/' ? "" : "/") + name;
    struct stat info;
    // stat follows symbolic links, so a link to a directory is listed as a directory and a
    // dangling link as not one.
    bool isDir = ::stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    entries.push_back({name, isDir});
  }
  ::closedir(dir);
  return entries;
}

std::string ExecutableDirectory() {
  std::string buffer(4096, '\0');
  // One byte is left unused; readlink writes no terminator, hence the resize to the returned
  // length.
  ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return "./";
  buffer.resize(static_cast<std::size_t>(length));
  std::size_t slash = buffer.rfind('/');
  // Keeps the trailing '/', e.g. "/opt/game/bin/strumvale" gives "/opt/game/bin/".
  return slash == std::string::npos ? std::string("./") : buffer.substr(0, slash + 1);
}

bool SetWorkingDirectory(std::string_view path) {
  std::string resolved = ResolvePath(path);
  bool ok = ::chdir(resolved.c_str()) == 0;
  // Cached keys such as "." now name a different directory, so the cache is cleared whether or not
  // chdir succeeded.
  ClearPathCache();
  return ok;
}

void ClearPathCache() {
  ListingCache& cache = Cache();
  std::lock_guard lock(cache.mutex);
  cache.listings.clear();
}

} // namespace platform

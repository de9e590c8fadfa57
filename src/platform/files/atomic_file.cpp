/*
 * Writes files through POSIX calls, by replacing them whole or by appending to them. A replacement
 * first resolves the path's links, then writes the bytes to a freshly named file in the resolved
 * target's folder and renames it into place; rename does not work across file systems, which is
 * why the folder is the same. Write, mode change, flush, close and rename run in that order, and
 * the first one to fail supplies the reported error. Appending works on the target itself, so a
 * failure there can leave part of the bytes behind.
 */
#include "platform/files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>

namespace vlt3::files {
namespace {

constexpr int kMostLinks = 40;               // the kernel's own limit
constexpr std::size_t kMostNameBytes = 255;  // NAME_MAX of the usual file systems
constexpr int kNameTries = 100;

FileWriteResult Failure(const std::string& path, const std::string& reason) {
  FileWriteResult result;
  result.error =
      path.empty() ? "cannot write a file without a name" : "cannot write " + path + ": " + reason;
  return result;
}

FileWriteResult SystemFailure(const std::string& path, int error) {
  return Failure(path, std::strerror(error));
}

// Keeps the trailing slash so that a name can be joined on directly: "a/b.txt" gives "a/", and a
// bare name gives an empty string, which leaves the joined path relative.
std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash + 1);
}

// The file a path names once its links are followed, there or not; 0 or the error.
int FollowLinks(const std::string& path, std::string* target) {
  *target = path;
  for (int i = 0; i < kMostLinks; ++i) {
    struct stat info {};
    // A failing lstat also ends the walk with 0, so a missing target is no error here; the
    // caller's own lstat tells ENOENT from the rest.
    if (::lstat(target->c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return 0;
    std::string next(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0) + 256, '\0');
    const ssize_t length = ::readlink(target->c_str(), next.data(), next.size());
    if (length < 0) return errno;
    // readlink adds no terminator, so its count sets the length. A relative link is then read from
    // the folder that holds it: "a/l" pointing to "b" becomes "a/b".
    next.resize(static_cast<std::size_t>(length));
    *target = !next.empty() && next.front() == '/' ? next : ParentOf(*target) + next;
  }
  return ELOOP;
}

// Why an existing target cannot be written in place of, or empty when it can.
std::string RefusalOf(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return {};
  if (S_ISDIR(info.st_mode)) return "it is a folder";
  return "it is not a regular file (a device, pipe or socket)";
}

// One write may take fewer bytes than asked, so the loop resumes at `done`. On false the reason is
// in errno.
bool WriteAll(int fd, std::string_view bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      // A count of 0 sets no errno, and the callers read errno for the reason.
      if (count == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(count);
  }
  return true;
}

std::string RandomSuffix() {
  thread_local std::mt19937_64 random(std::random_device{}() ^
                                      static_cast<std::uint64_t>(::getpid()) << 32);
  static constexpr char kHex[] = "0123456789abcdef";
  std::uint64_t bits = random();
  std::string suffix(12, '0');
  for (char& c : suffix) {
    c = kHex[bits & 15];
    bits >>= 4;
  }
  return suffix;
}

// A name beside the target that is not taken: "<name>.<random>.part", the name cut so the
// whole stays within a file name's limit.
std::string TemporaryName(const std::string& target) {
  const std::string folder = ParentOf(target);
  std::string name = target.substr(folder.size());
  const std::string suffix = "." + RandomSuffix() + ".part";
  // The suffix has 1 + 12 + 5 = 18 bytes, so at most 237 bytes of the name are kept.
  if (name.size() + suffix.size() > kMostNameBytes) name.resize(kMostNameBytes - suffix.size());
  return folder + name + suffix;
}

}  // namespace

FileWriteResult WriteFileAtomically(const std::string& path, std::string_view bytes) {
  if (path.empty()) return Failure(path, {});
  std::string target;
  if (const int error = FollowLinks(path, &target)) return SystemFailure(path, error);
  struct stat info {};
  const bool exists = ::lstat(target.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return SystemFailure(path, errno);
  if (exists) {
    const std::string refusal = RefusalOf(info);
    if (!refusal.empty()) return Failure(path, refusal);
  }

  std::string part;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < kNameTries; ++attempt) {
    part = TemporaryName(target);
    fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // Only a taken name is worth another try with a new suffix; other errors would repeat.
    if (fd < 0 && errno != EEXIST) return SystemFailure(path, errno);
  }
  if (fd < 0) return SystemFailure(path, EEXIST);
  bool written = WriteAll(fd, bytes);
  // The mode given to open is narrowed by the umask, so the old file's bits are set explicitly. A
  // new file keeps what the umask left.
  if (written && exists) written = ::fchmod(fd, info.st_mode & 07777) == 0;
  // Flushed before the rename, so that after a crash the name does not lead to data that had not
  // reached the disk.
  if (written) written = ::fsync(fd) == 0;
  // Saved now because close and unlink may overwrite errno.
  int error = written ? 0 : errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && ::rename(part.c_str(), target.c_str()) != 0) {
    written = false;
    error = errno;
  }
  if (!written) {
    ::unlink(part.c_str());
    return SystemFailure(path, error);
  }
  FileWriteResult result;
  result.ok = true;
  return result;
}

FileWriteResult AppendToFile(const std::string& path, std::string_view bytes) {
  if (path.empty()) return Failure(path, {});
  struct stat info {};
  // stat follows links, as the open below does. Its failure is not reported here: open then
  // creates the file or gives the error.
  if (::stat(path.c_str(), &info) == 0) {
    const std::string refusal = RefusalOf(info);
    if (!refusal.empty()) return Failure(path, refusal);
  }
  // Not blocking: a pipe put in its place since would otherwise hold the open up.
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return SystemFailure(path, errno);
  std::string refusal;
  // Checked again on the open descriptor, since the path may name something else than it did at
  // the stat.
  bool written = ::fstat(fd, &info) == 0;
  if (written) refusal = RefusalOf(info);
  written = written && refusal.empty() && WriteAll(fd, bytes);
  const int error = written ? 0 : errno;
  ::close(fd);
  // Tested before `written`, because a refusal sets no errno and `error` means nothing then.
  if (!refusal.empty()) return Failure(path, refusal);
  if (!written) return SystemFailure(path, error);
  FileWriteResult result;
  result.ok = true;
  return result;
}

}  // namespace vlt3::files

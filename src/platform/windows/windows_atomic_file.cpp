// The Windows bodies of the atomic file writer: UTF-8 paths, a fresh ".part" file beside the
// target, flushed, then moved over it.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "platform/files/atomic_file.h"

namespace vlt3::files {
namespace {

// Only a name that is already taken uses up a try; any other failure to create the file ends the
// write at once.
constexpr int kNameTries = 100;

// With an empty path the reason is dropped, so callers may pass an empty one along with it.
FileWriteResult Failure(const std::string& path, const std::string& reason) {
  FileWriteResult result;
  result.error =
      path.empty() ? "cannot write a file without a name" : "cannot write " + path + ": " + reason;
  return result;
}

FileWriteResult SystemFailure(const std::string& path, DWORD code) {
  char* text = nullptr;
  // The system allocates the text buffer itself, so it has to go back through LocalFree below.
  // Inserts are ignored because no arguments are supplied for them.
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason = length > 0 && text != nullptr ? std::string(text, length)
                                                     : "Windows error " + std::to_string(code);
  if (text != nullptr) ::LocalFree(text);
  // System messages usually end in a full stop and a line break: "Access is denied.\r\n" becomes
  // "Access is denied".
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  return Failure(path, reason);
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  // The first call only counts the UTF-16 units. The byte count is passed explicitly, so no
  // terminator is counted, and a failed conversion gives an empty string.
  const int length =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) {
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                          length);
  }
  return wide;
}

// Why an existing target cannot be written in place of, or empty when it can.
std::string RefusalOf(DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "it is a folder";
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
    return "it is not a regular file (a device, pipe or socket)";
  }
  return {};
}

// The failure for a target that exists but cannot be written in place of, or cannot be looked
// at; nothing when it may be written.
std::optional<FileWriteResult> RefuseExisting(const std::string& path, const std::wstring& target) {
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = ::GetLastError();
    // A missing target is the normal case for a new file. A missing folder passes here too and is
    // reported when the file is created.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return std::nullopt;
    return SystemFailure(path, code);
  }
  const std::string refusal = RefusalOf(attributes);
  if (!refusal.empty()) return Failure(path, refusal);
  return std::nullopt;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile takes a 32-bit count, so large data goes in pieces of at most 1 GiB: 2.5 GiB is
    // written as 1, 1 and 0.5.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
    // A successful write of zero bytes would repeat forever. The error is set by hand because
    // callers read GetLastError after a false.
    if (written == 0) {
      ::SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

std::string RandomSuffix() {
  thread_local std::mt19937_64 random(std::random_device{}() ^
                                      static_cast<std::uint64_t>(::GetCurrentProcessId()) << 32);
  static constexpr char kHex[] = "0123456789abcdef";
  std::uint64_t bits = random();
  std::string suffix(12, '0');
  // Twelve digits use the low 48 of the 64 bits, lowest four first, so bits ending in 0x2f start
  // the suffix with "f2".
  for (char& c : suffix) {
    c = kHex[bits & 15];
    bits >>= 4;
  }
  return suffix;
}

}  // namespace

FileWriteResult WriteFileAtomically(const std::string& path, std::string_view bytes) {
  if (path.empty()) return Failure(path, {});
  const std::wstring target = Wide(path);
  if (std::optional<FileWriteResult> refused = RefuseExisting(path, target)) return *refused;

  std::wstring part;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < kNameTries; ++attempt) {
    // The part file shares the target's folder, so the final move is a rename within one volume;
    // MoveFileExW is not given the flag that would let it copy across volumes.
    part = target + Wide("." + RandomSuffix() + ".part");
    // CREATE_NEW refuses an existing name instead of opening it, so another writer's part file is
    // not overwritten.
    file = ::CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) {
      return SystemFailure(path, ::GetLastError());
    }
  }
  if (file == INVALID_HANDLE_VALUE) return SystemFailure(path, ERROR_FILE_EXISTS);
  // The flush comes before the move, so the target's name is not handed to contents that are still
  // only in the cache.
  bool written = WriteAll(file, bytes) && ::FlushFileBuffers(file);
  // The code is saved before CloseHandle and DeleteFileW, which may replace it.
  DWORD error = written ? 0 : ::GetLastError();
  ::CloseHandle(file);
  // The handle must be closed by now: it was opened without sharing, and the move would fail while
  // it stayed open.
  if (written && !::MoveFileExW(part.c_str(), target.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    written = false;
    error = ::GetLastError();
  }
  // Whichever step failed, the part file is removed and the target has not been written to.
  if (!written) {
    ::DeleteFileW(part.c_str());
    return SystemFailure(path, error);
  }
  FileWriteResult result;
  result.ok = true;
  return result;
}

// Writes straight into the target, so unlike WriteFileAtomically a failure midway leaves the bytes
// already appended in place.
FileWriteResult AppendToFile(const std::string& path, std::string_view bytes) {
  if (path.empty()) return Failure(path, {});
  const std::wstring target = Wide(path);
  if (std::optional<FileWriteResult> refused = RefuseExisting(path, target)) return *refused;
  // Append access without general write access puts the data at the end of the file with no seek.
  // OPEN_ALWAYS creates a missing file, and other programs may read but not write meanwhile.
  HANDLE file = ::CreateFileW(target.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return SystemFailure(path, ::GetLastError());
  // The attributes looked at earlier may not give away a device or pipe name, so the opened handle
  // is asked as well.
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    return Failure(path, "it is not a regular file (a device, pipe or socket)");
  }
  const bool written = WriteAll(file, bytes);
  const DWORD error = written ? 0 : ::GetLastError();
  ::CloseHandle(file);
  if (!written) return SystemFailure(path, error);
  FileWriteResult result;
  result.ok = true;
  return result;
}

}  // namespace vlt3::files

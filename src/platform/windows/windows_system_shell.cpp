// The About popover's operating-system services on Windows.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <string>

#include "main_window/system_shell.h"
#include "platform/windows/local_ipv4_addresses.h"

namespace vlt3 {

std::vector<std::string> CollectLocalIpv4Addresses() {
  return platform::CollectLocalIpv4Addresses();
}

bool OpenUrlWithSystemShell(const std::string& url) {
  // The shell would also start a program named by a path: only web addresses are opened.
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return false;
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, url.c_str(), -1, nullptr, 0);
  if (units <= 1) return false;
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, url.c_str(), -1, wide.data(), units);
  const HINSTANCE result =
      ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecute reports success as a value above 32.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace vlt3

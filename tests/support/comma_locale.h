#pragma once

#include <clocale>
#include <locale>
#include <string>

namespace vlt3::test {

// Switches the C and C++ global locales to one whose decimal point is a comma, as REAPER's
// process may run, and restores both on destruction. IsActive() is false when the machine
// has no such locale; callers skip then.
class ScopedCommaLocale {
 public:
  ScopedCommaLocale() {
    const char* current = std::setlocale(LC_ALL, nullptr);
    savedC_ = current != nullptr ? current : "C";
    savedCpp_ = std::locale();
#ifdef _WIN32
    // Windows names its locales by language and code page.
    const auto names = {"German_Germany.1252", "French_France.1252"};
#else
    const auto names = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
#endif
    for (const char* name : names) {
      if (std::setlocale(LC_ALL, name) == nullptr) continue;
      const std::lconv* conv = std::localeconv();
      if (conv == nullptr || std::string(conv->decimal_point) != ",") continue;
      try {
        std::locale::global(std::locale(name));
      } catch (...) {
#ifndef _WIN32
        continue;
#endif
        // MinGW's C++ library knows only the "C" locale; the C library's switch is the one
        // that reaches printf and strtod there.
      }
      active_ = true;
      return;
    }
    std::setlocale(LC_ALL, savedC_.c_str());
  }
  ~ScopedCommaLocale() {
    std::locale::global(savedCpp_);
    std::setlocale(LC_ALL, savedC_.c_str());
  }
  ScopedCommaLocale(const ScopedCommaLocale&) = delete;
  ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

  bool IsActive() const { return active_; }

 private:
  std::string savedC_;
  std::locale savedCpp_;
  bool active_ = false;
};

}  // namespace vlt3::test

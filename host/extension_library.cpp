/*
 * Loads a shared library and looks up its exports, with one implementation for Windows and one for
 * dlopen systems. Open hands out an object only after a successful load, so Symbol and the
 * destructor can use the handle without checking it.
 */
#include "extension_library.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace vlt3::host {

#ifdef _WIN32

std::unique_ptr<ExtensionLibrary> ExtensionLibrary::Open(const std::string& path,
                                                         std::string* error) {
  std::wstring wide;
  // The length -1 makes the count include the terminating NUL: "ab" gives 3. A count of 1 is an
  // empty path, 0 a failed conversion; both leave wide empty and load nothing.
  const int units = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
  if (units > 1) {
    wide.resize(static_cast<std::size_t>(units));
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), units);
    wide.resize(static_cast<std::size_t>(units) - 1);
  }
  HMODULE module = wide.empty() ? nullptr : LoadLibraryW(wide.c_str());
  if (module == nullptr) {
    *error = "cannot load " + path + ": Windows error " + std::to_string(GetLastError());
    return nullptr;
  }
  return std::unique_ptr<ExtensionLibrary>(new ExtensionLibrary(module));
}

// Pointers obtained through Symbol must not be used after this.
ExtensionLibrary::~ExtensionLibrary() { FreeLibrary(static_cast<HMODULE>(handle_)); }

void* ExtensionLibrary::Symbol(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

#else

std::unique_ptr<ExtensionLibrary> ExtensionLibrary::Open(const std::string& path,
                                                         std::string* error) {
  // RTLD_NOW makes a module with unresolved symbols fail here and not at a later call; RTLD_LOCAL
  // keeps its exports from resolving symbols of modules loaded afterwards.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    // Reading dlerror clears it, so the text is fetched once and kept.
    const char* why = dlerror();
    *error = "cannot load " + path + ": " + (why ? why : "unknown error");
    return nullptr;
  }
  return std::unique_ptr<ExtensionLibrary>(new ExtensionLibrary(library));
}

ExtensionLibrary::~ExtensionLibrary() { dlclose(handle_); }

void* ExtensionLibrary::Symbol(const char* name) const { return dlsym(handle_, name); }

#endif

}  // namespace vlt3::host

// An extension module loaded as REAPER loads it: dlopen on Linux and macOS, LoadLibraryW on
// Windows. The module stays loaded while the object lives.
#pragma once

#include <memory>
#include <string>

namespace vlt3::host {

class ExtensionLibrary {
 public:
  // Null with the loader's reason in `error` when the module cannot be loaded.
  static std::unique_ptr<ExtensionLibrary> Open(const std::string& path, std::string* error);
  ~ExtensionLibrary();
  ExtensionLibrary(const ExtensionLibrary&) = delete;
  ExtensionLibrary& operator=(const ExtensionLibrary&) = delete;

  // The exported symbol of that name, or null.
  void* Symbol(const char* name) const;
  // The handle the entry is given as its instance.
  void* Handle() const { return handle_; }

 private:
  explicit ExtensionLibrary(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;
};

}  // namespace vlt3::host

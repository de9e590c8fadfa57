// The extension loaded into a fresh simulated REAPER whose project stores a show, bound to SWELL
// as REAPER's loader binds a module, with the MA update server off; unloaded when it goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/reaper_host.h"
#include "host/windowing/window_system.h"
#include "main_window/extension_entry.h"
#include "main_window/main_window.h"
#include "persistence/project_state_codec.h"
#include "persistence/project_state_store.h"
#include "platform/winapi/winapi.h"
#include "ui/theme_manager.h"

namespace vlt3 {

class LoadedExtension {
 public:
  // `audioTracks` REAPER tracks are added before the extension loads.
  LoadedExtension(const ShowProject& show, std::uint32_t seed, int audioTracks = 0) {
    host_ = std::make_unique<host::Host>(host::HostOptions{"", host::kDefaultAppVersion, seed});
    host_->SetGlobalExtState("Veltrac3", "vlt3_ma_server_enabled", "0", false);
    for (int t = 0; t < audioTracks; ++t)
      host_->AddTrack(host_->CurrentProject(), "Audio " + std::to_string(t));
    host_->CurrentProject()->extState[kProjectStateSection][kProjectStateKey] =
        ProjectStateCodec::Serialize(show);
    ui::ThemeManager::Get().ResetForTesting();
    SWELL_dllMain(nullptr, winapi::kSwellAttach, reinterpret_cast<void*>(&windowing::SwellLookup));
    ExtensionEntry(nullptr, host_->Info());
    host_->Windows().Advance(1);
    window_ = ExistingMainWindow();
  }
  ~LoadedExtension() {
    ExtensionEntry(nullptr, nullptr);
    host_.reset();
    ui::ThemeManager::Get().ResetForTesting();
    winapi::BindWinApi(nullptr);
  }
  LoadedExtension(const LoadedExtension&) = delete;
  LoadedExtension& operator=(const LoadedExtension&) = delete;

  bool Ready() const { return window_ != nullptr && !window_->Model().timecodes.empty(); }
  std::string Why() const { return window_ != nullptr ? window_->StatusMessage() : "no window"; }
  bool HasWindow() const { return window_ != nullptr; }
  MainWindow& Window() { return *window_; }
  host::Host& Host() { return *host_; }

 private:
  std::unique_ptr<host::Host> host_;
  MainWindow* window_ = nullptr;
};

}  // namespace vlt3

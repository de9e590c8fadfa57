// REAPER's behaviour around an extension's hooks: the Extensions menu built through
// "hookcustommenu", keys offered to the accelerators first (with -666 running the action whose
// default key it is), and SWELL's save-file dialog answering from a queue.
#include <cstring>

#include "host/host_window_system.h"
#include "platform/winapi/winapi.h"
#include "reaper_host.h"

namespace vlt3::host {
namespace {

// The modifier flags use the bit values of accel.fVirt in a Windows accelerator, since FilterKey
// builds one byte from them and compares it whole: Ctrl+Shift with a key gives 1 + 8 + 4 = 13.
constexpr int kRunKeyAsAction = -666;
constexpr unsigned char kFVirtKey = 1;
constexpr unsigned char kFShift = 4;
constexpr unsigned char kFControl = 8;
constexpr unsigned char kFAlt = 16;
constexpr unsigned char kFLWin = 32;

// Takes the next queued answer in place of showing a dialog. False stands for a cancelled dialog:
// there is no current host, the answer is empty, or the path does not fit.
bool BrowseForSaveFile(const char* title, const char* /*initialDir*/, const char* initialName,
                       const char* filters, char* out, int outSize) {
  Host* host = Host::Current();
  if (!host || !out || outSize <= 0) return false;
  SaveFileDialogRecord record;
  record.title = title ? title : "";
  record.initialName = initialName ? initialName : "";
  // NUL-separated description and pattern pairs, ended by an empty text.
  for (const char* p = filters; p && *p; p += std::strlen(p) + 1) record.filters.push_back(p);
  std::string answer = host->NextSaveFileAnswer(std::move(record));
  // A path that does not fit together with its NUL is refused, not cut: an outSize of 8 takes at
  // most 7 bytes. The answer has left the queue by then and the dialog is on record.
  if (answer.empty() || answer.size() + 1 > static_cast<size_t>(outSize)) return false;
  std::memcpy(out, answer.c_str(), answer.size() + 1);
  return true;
}

}  // namespace

void InstallSaveFileDialog() { windowing::SetSaveFileDialog(&BrowseForSaveFile); }

// The dialog is recorded whether or not an answer was queued; with an empty queue the record goes
// back with the answer it came with.
std::string Host::NextSaveFileAnswer(SaveFileDialogRecord record) {
  if (!saveFileAnswers_.empty()) {
    record.answer = saveFileAnswers_.front();
    saveFileAnswers_.pop_front();
  }
  saveFileDialogs_.push_back(record);
  return record.answer;
}

int Host::FilterKey(tagMSG* message) {
  int answer = 0;
  // Walks a copy of the list, so a callback that registers or removes a hook cannot invalidate the
  // loop.
  for (void* hook : std::vector(hooks_["accelerator"])) {
    auto* accelerator = static_cast<accelerator_register_t*>(hook);
    if (!accelerator || !accelerator->translateAccel) continue;
    try {
      answer = accelerator->translateAccel(message, accelerator);
    } catch (...) {
      Log("an accelerator callback threw an exception");
      // A callback that throws counts as one that did not take the key, and the next one is asked.
      answer = 0;
    }
    if (answer != 0) break;
  }
  // Keeps the raw answer, -666 included, and clears the action so that it can't be left over from
  // an earlier key.
  lastAcceleratorAnswer_ = answer;
  lastKeyAction_ = 0;
  if (answer != kRunKeyAsAction) return answer;
  // REAPER takes the key as a shortcut of its main window: the action bound to it runs.
  unsigned char flags = kFVirtKey;
  if (windows_->IsKeyDown(VK_SHIFT)) flags |= kFShift;
  if (windows_->IsKeyDown(VK_CONTROL)) flags |= kFControl;
  if (windows_->IsKeyDown(VK_MENU)) flags |= kFAlt;
  if (windows_->IsKeyDown(VK_LWIN)) flags |= kFLWin;
  for (const auto& [command, list] : shortcuts_) {
    for (const Shortcut& shortcut : list) {
      // The flags must match exactly: a shortcut for Ctrl+K does not run while Shift is held too.
      if (!shortcut.source || shortcut.source->accel.key != message->wParam ||
          shortcut.source->accel.fVirt != flags) {
        continue;
      }
      lastKeyAction_ = command;
      RunAction(command);
      return 1;
    }
  }
  // The key counts as taken even when no action is bound to it.
  return 1;
}

HMENU__* Host::ShowExtensionsMenu() {
  if (!extensionsMenuRequested_) return nullptr;
  // Callbacks get flag 0 once, when the menu is created and they add their entries, and flag 1 on
  // each showing, to update check marks or graying.
  auto call = [this](int flag) {
    for (void* hook : std::vector(hooks_["hookcustommenu"])) {
      auto proc = reinterpret_cast<HookCustomMenuProc>(hook);
      try {
        proc(kExtensionsMenuName, extensionsMenu_, flag);
      } catch (...) {
        Log("a hookcustommenu callback threw an exception");
      }
    }
  };
  if (!extensionsMenu_) {
    extensionsMenu_ = windows_->CreatePopupMenu();
    call(0);
  }
  call(1);
  return extensionsMenu_;
}

// Walks the path one menu level per turn. "Tools/Export" first finds "Tools" (start 0, slash 5),
// enters its submenu, then looks for "Export" from start 6 and runs it. The menu is shown first,
// so the callbacks have refreshed the entries before graying is checked.
bool Host::PickExtensionsMenuItem(const std::string& path, std::string* error) {
  HMENU menu = ShowExtensionsMenu();
  if (!menu) {
    *error = "no extension added the Extensions menu";
    return false;
  }
  size_t start = 0;
  while (true) {
    size_t slash = path.find('/', start);
    std::string text = path.substr(start, slash == std::string::npos ? slash : slash - start);
    const windowing::MenuItem* found = nullptr;
    // This copy must outlive the search, because found points into it.
    std::vector<windowing::MenuItem> items = windows_->MenuItems(menu);
    for (const windowing::MenuItem& item : items) {
      if (!item.IsSeparator() && item.text == text) {
        found = &item;
        break;
      }
    }
    if (!found) {
      *error = "the Extensions menu has no entry '" + text + "' here";
      return false;
    }
    if (found->IsGrayed()) {
      *error = "the entry '" + text + "' is grayed";
      return false;
    }
    bool submenu = (found->flags & MF_POPUP) != 0;
    if (slash == std::string::npos) {
      if (submenu) {
        *error = "'" + text + "' opens a submenu";
        return false;
      }
      RunAction(static_cast<int>(found->id));
      return true;
    }
    if (!submenu) {
      *error = "'" + text + "' has no submenu";
      return false;
    }
    // For an entry with MF_POPUP the id holds the submenu's handle, as in the Windows menu
    // functions.
    menu = reinterpret_cast<HMENU>(found->id);
    start = slash + 1;
  }
}

}  // namespace vlt3::host

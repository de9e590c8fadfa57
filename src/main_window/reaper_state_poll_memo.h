// What the 250 ms REAPER state poll learnt, kept by the indicators that move whenever it could
// change: the project identity, REAPER's change count and the state store's revisions. A quiet
// pass then reads no model text, and a load that failed is tried again only when one moves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vlt3 {

struct ReaperStatePollKey {
  std::string identity;
  std::int32_t changeCount = -1;
  std::uint64_t restoreRevision = 0;
  std::uint64_t fileLoadRevision = 0;
  std::uint64_t stateWriteRevision = 0;
  // The window's own flag: a load that failed on a pending state tries once more to end it.
  bool statePendingAtLoad = false;

  friend bool operator==(const ReaperStatePollKey&, const ReaperStatePollKey&) = default;
};

class ReaperStatePollMemo {
 public:
  // The presence remembered for this key, if any.
  std::optional<bool> StatePresence(const ReaperStatePollKey& key) const {
    if (!presenceKey_ || !(*presenceKey_ == key)) return std::nullopt;
    return presence_;
  }
  void RememberStatePresence(const ReaperStatePollKey& key, bool present) {
    presenceKey_ = key;
    presence_ = present;
  }
  bool LoadFailedFor(const ReaperStatePollKey& key) const {
    return failedLoadKey_ && *failedLoadKey_ == key;
  }
  void RememberFailedLoad(const ReaperStatePollKey& key) { failedLoadKey_ = key; }
  void ForgetFailedLoad() { failedLoadKey_.reset(); }

 private:
  std::optional<ReaperStatePollKey> presenceKey_;
  bool presence_ = false;
  std::optional<ReaperStatePollKey> failedLoadKey_;
};

}  // namespace vlt3

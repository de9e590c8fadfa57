/*
 * Stands in for REAPER's project-state context with a hand-made function table. A caller gets a
 * pointer to `object_`, whose first word leads to the table, and each slot function finds its way
 * back to the C++ object through the owner stored beside it. A context either hands out its input
 * or collects written lines, as its constructor chose, and a call that doesn't fit is recorded as
 * a misuse instead of stopping the run.
 */
#include "host/msvc_project_state_context.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vlt3::host {

struct MsvcProjectStateContext::Slots {
  static MsvcProjectStateContext& Owner(Object* self) { return *self->owner; }

  // Slot 0: MSVC's deleting destructor, (this, flags). REAPER owns the context.
  static void DeletingDestructor(Object* self, unsigned flags) {
    // Nothing is freed, so the context stays usable and its records can still be read after such a
    // call.
    Owner(self).misuses_.push_back("destructor " + std::to_string(flags));
  }

  // Slot 1.
  static void AddLine(Object* self, const char* format, ...) {
    MsvcProjectStateContext& owner = Owner(self);
    if (owner.reading_ || format == nullptr) {
      owner.misuses_.push_back("AddLine while reading");
      return;
    }
    va_list args;
    va_start(args, format);
    // Formatting uses up an argument list, and two passes are needed: the copy measures, the
    // original writes. "cue %d" with 12 measures 6, and the second pass may write 7 bytes, the
    // last being the terminator the string already has room for.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line(static_cast<std::size_t>(std::max(length, 0)), '\0');
    std::vsnprintf(line.data(), line.size() + 1, format, args);
    va_end(args);
    owner.written_.push_back(std::move(line));
  }

  // Slot 2: 0 with a line, -1 at the end, as REAPER answers.
  static int GetLine(Object* self, char* buffer, int size) {
    MsvcProjectStateContext& owner = Owner(self);
    if (!owner.reading_) {
      owner.misuses_.push_back("GetLine while writing");
      return -1;
    }
    // A null or empty buffer gets the same answer as the end of the input, and the line isn't used
    // up.
    if (owner.next_ >= owner.input_.size() || buffer == nullptr || size <= 0) return -1;
    const std::string& line = owner.input_[owner.next_++];
    // A line longer than the buffer is cut and its rest is not handed out later, as `next_` has
    // moved on: with a size of 4, "ABCDEF" arrives as "ABC".
    const std::size_t count = std::min(line.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, line.data(), count);
    buffer[count] = '\0';
    return 0;
  }

  // Slots 3 to 5. Each answers -1 so that a read loop that took it for GetLine stops.
  static long long GetOutputSize(Object* self) {
    Owner(self).misuses_.push_back("GetOutputSize");
    return -1;
  }
  static int GetTempFlag(Object* self) {
    Owner(self).misuses_.push_back("GetTempFlag");
    return -1;
  }
  static void SetTempFlag(Object* self, int flag) {
    Owner(self).misuses_.push_back("SetTempFlag " + std::to_string(flag));
  }
};

namespace {

// The position in this array is the slot number a caller's compiled code uses, so the entries
// can't be reordered.
const void* const kReaperSlotOrder[] = {
    reinterpret_cast<const void*>(&MsvcProjectStateContext::Slots::DeletingDestructor),
    reinterpret_cast<const void*>(&MsvcProjectStateContext::Slots::AddLine),
    reinterpret_cast<const void*>(&MsvcProjectStateContext::Slots::GetLine),
    reinterpret_cast<const void*>(&MsvcProjectStateContext::Slots::GetOutputSize),
    reinterpret_cast<const void*>(&MsvcProjectStateContext::Slots::GetTempFlag),
    reinterpret_cast<const void*>(&MsvcProjectStateContext::Slots::SetTempFlag),
};

}  // namespace

MsvcProjectStateContext::MsvcProjectStateContext()
    : object_{kReaperSlotOrder, this}, reading_(false) {}

MsvcProjectStateContext::MsvcProjectStateContext(std::vector<std::string> input)
    : object_{kReaperSlotOrder, this}, reading_(true), input_(std::move(input)) {}

ProjectStateContext* MsvcProjectStateContext::Context() {
  // The cast works because a virtual call reads the first word of the object as its table, and
  // that word is `table`.
  return reinterpret_cast<ProjectStateContext*>(&object_);
}

}  // namespace vlt3::host

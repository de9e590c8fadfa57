#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/default_names.h"
#include "persistence/project_state_codec.h"
#include "persistence/release4_buffer.h"
#include "persistence/state_authored_fields.h"
#include "persistence/state_text_numbers.h"
#include "persistence/state_text_schema.h"

// The field writers of a line are inlined into it, so that its cursor stays in a register.
#define VLT3_WRITER_INLINE [[gnu::always_inline]]

namespace vlt3 {
namespace {

constexpr std::uint64_t kFnvOffsetBasis = 14695981039346656037ULL;
constexpr std::uint64_t kFnvPrime = 1099511628211ULL;

// The text being written, straight into the result. It grows by a small chunk at a time: growing
// clears the chunk's bytes, which brings them into the cache just before the fields are written
// over them (a stage copied into the text, or the whole text cleared at once, meets memory that
// is no longer cached). `Room` is the one place that checks the size.
class StateTextOut {
 public:
  explicit StateTextOut(std::size_t expectedBytes) { text_.reserve(expectedBytes); }

  // Where the next `bytes` bytes may be written.
  char* Room(std::size_t bytes) {
    if (text_.size() - used_ < bytes) [[unlikely]] {
      Grow(bytes);
    }
    return text_.data() + used_;
  }
  // Takes the bytes written from `Room` up to `end`.
  void Advance(const char* end) { used_ = static_cast<std::size_t>(end - text_.data()); }

  void Push(char c) {
    *Room(1) = c;
    ++used_;
  }
  void Append(std::string_view text) {
    char* out = Room(text.size());
    if (!text.empty()) std::memcpy(out, text.data(), text.size());
    used_ += text.size();
  }
  void AppendEscaped(std::string_view text) {
    Advance(WriteEscapedStateText(Room(2 * text.size()), text));
  }

  // The names escaped and joined by ",". Records repeat a few sets of the model's own names,
  // which are told apart by their bits: the texts of the first sets seen are kept by their bits.
  std::string_view AuthoredText(const AuthoredFieldSet& fields) {
    const bool keepable = fields.HoldsOnlyKnownNames();
    const std::uint32_t bits = fields.KnownBits();
    // Probed from the slot the bits hash to, up to the first free one.
    std::size_t slot = (bits * 2654435769u) >> (32 - kKeptSlotBits);
    if (keepable) {
      for (; kept_[slot].used; slot = (slot + 1) % kept_.size()) {
        if (kept_[slot].bits == bits) return kept_[slot].text;
      }
    }
    made_.clear();
    fields.ForEachName([this](std::string_view name) {
      if (!made_.empty()) made_.push_back(',');
      AppendEscapedStateText(made_, name);
    });
    if (keepable && keptCount_ < kept_.size() / 2) {
      kept_[slot] = {true, bits, made_};
      ++keptCount_;
    }
    return made_;
  }

  std::string Finish() {
    text_.resize(used_);
    return std::move(text_);
  }

 private:
  static constexpr std::size_t kChunkBytes = 1024;
  static constexpr int kKeptSlotBits = 7;
  struct KeptAuthoredText {
    bool used = false;
    std::uint32_t bits = 0;
    std::string text;
  };

  [[gnu::noinline]] void Grow(std::size_t bytes) {
    text_.resize(used_ + std::max(bytes, kChunkBytes));
  }

  // Its bytes past `used_` are room, not text yet.
  std::string text_;
  std::size_t used_ = 0;
  std::array<KeptAuthoredText, std::size_t{1} << kKeptSlotBits> kept_;
  std::size_t keptCount_ = 0;
  std::string made_;
};

// Builds one record line field by field. Room for a typical line is taken from the text once;
// each field then only checks against the end of that room, and the text learns where the line
// ended at `End`. Nothing else may write to the text while a line is open.
class LineWriter {
 public:
  explicit LineWriter(StateTextOut& out) : out_(out) { Reserve(kLineRoom); }

  VLT3_WRITER_INLINE LineWriter& Begin(std::string_view type) {
    Ensure(type.size());
    return Put(type);
  }
  VLT3_WRITER_INLINE LineWriter& Raw(std::string_view text) {
    Ensure(1 + text.size());
    *cursor_++ = '|';
    return Put(text);
  }
  VLT3_WRITER_INLINE LineWriter& Text(std::string_view text) {
    Ensure(1 + 2 * text.size());
    *cursor_++ = '|';
    cursor_ = WriteEscapedStateText(cursor_, text);
    return *this;
  }
  VLT3_WRITER_INLINE LineWriter& Integer(std::int64_t value) {
    Ensure(kNumberRoom);
    *cursor_++ = '|';
    cursor_ = std::to_chars(cursor_, cursor_ + kNumberRoom - 1, value).ptr;
    return *this;
  }
  VLT3_WRITER_INLINE LineWriter& Unsigned(std::uint64_t value) {
    Ensure(kNumberRoom);
    *cursor_++ = '|';
    cursor_ = std::to_chars(cursor_, cursor_ + kNumberRoom - 1, value).ptr;
    return *this;
  }
  VLT3_WRITER_INLINE LineWriter& Flag(bool value) { return Raw(value ? "1" : "0"); }
  template <typename Enum>
  VLT3_WRITER_INLINE LineWriter& Enumerator(Enum value) {
    return Unsigned(static_cast<std::uint8_t>(value));
  }
  VLT3_WRITER_INLINE LineWriter& Real(double value) {
    Ensure(1 + kStateRealMaxChars);
    *cursor_++ = '|';
    cursor_ = WriteStateReal(cursor_, value);
    return *this;
  }
  VLT3_WRITER_INLINE LineWriter& Color(int word) { return Integer(ExchangeStateColorBytes(word)); }
  // The stored names merged with the derived ones, ascending and without repeats.
  LineWriter& Authored(const AuthoredFieldSet& stored, AuthoredFieldSet derived) {
    derived.InsertAll(stored);
    return Raw(out_.AuthoredText(derived));
  }
  void End() {
    Ensure(1);
    *cursor_++ = '\n';
    out_.Advance(cursor_);
  }

 private:
  // Event and cue lines with their ids and numbers fit in this.
  static constexpr std::size_t kLineRoom = 512;
  // A "|" and the longest 64-bit integer.
  static constexpr std::size_t kNumberRoom = 24;

  void Reserve(std::size_t bytes) {
    cursor_ = out_.Room(bytes);
    roomEnd_ = cursor_ + bytes;
  }
  VLT3_WRITER_INLINE void Ensure(std::size_t bytes) {
    if (static_cast<std::size_t>(roomEnd_ - cursor_) < bytes) [[unlikely]] {
      MoveRoom(bytes);
    }
  }
  [[gnu::noinline]] void MoveRoom(std::size_t bytes) {
    out_.Advance(cursor_);
    Reserve(std::max(bytes, kLineRoom));
  }
  LineWriter& Put(std::string_view text) {
    if (!text.empty()) std::memcpy(cursor_, text.data(), text.size());
    cursor_ += text.size();
    return *this;
  }

  StateTextOut& out_;
  char* cursor_ = nullptr;
  char* roomEnd_ = nullptr;
};

void WriteMeta(StateTextOut& out, std::string_view key, std::string_view escapedValue) {
  out.Append("meta|");
  out.Append(key);
  out.Push('|');
  out.Append(escapedValue);
  out.Push('\n');
}

void WriteBindings(StateTextOut& out, std::string_view kind, std::string_view entityId,
                   const std::vector<ExternalBinding>& bindings) {
  for (const ExternalBinding& binding : bindings) {
    LineWriter(out)
        .Begin("binding")
        .Raw(kind)
        .Text(entityId)
        .Text(binding.system)
        .Text(binding.type)
        .Text(binding.value)
        .End();
  }
}

void WriteMailboxes(StateTextOut& out, const ShowProject& project) {
  std::string reason;
  std::string hex;
  for (const auto& [peerId, mailbox] : project.release4_mailboxes) {
    if (!ValidateRelease4Mailbox(peerId, mailbox, reason)) continue;
    LineWriter line(out);
    hex.clear();
    AppendRelease4BufferHex(hex, mailbox.rows);
    line.Begin("release4_mailbox")
        .Text(peerId)
        .Unsigned(mailbox.appliedCounter)
        .Text(mailbox.generationKey)
        .Text(mailbox.resultKey)
        .Raw(hex)
        .End();
  }
}

void WriteDisplayProfile(StateTextOut& out, const DisplayProfile& profile) {
  LineWriter(out)
      .Begin("display_profile")
      .Text(profile.id)
      .Text(profile.name)
      .Enumerator(profile.projectionMode)
      .Flag(profile.overlayFill)
      .Flag(profile.overlayCenterLabel)
      .Enumerator(profile.overlayDurationStyle)
      .Unsigned(profile.overlayLabelFields)
      .Enumerator(profile.overlayTextSizePolicy)
      .Flag(profile.overlayStagger)
      .Flag(profile.overlaySplit)
      .Unsigned(profile.nativeTextFields)
      .Raw(profile.nativeEventScope == NativeProjectionEventScope::kActiveTimecode ? "3" : "0")
      .Enumerator(profile.nativeLaneMode)
      .Raw("0")
      .Flag(profile.nativeImportEnabled)
      .End();
}

// Zero without a sign, written "0"; -0 is written "-0".
bool IsPositiveZero(double value) { return value == 0.0 && !std::signbit(value); }

// The type and first field of a line, which every record of one parent repeats.
std::string LinePrefix(std::string_view type, std::string_view parentId) {
  std::string prefix(type);
  prefix.push_back('|');
  AppendEscapedStateText(prefix, parentId);
  return prefix;
}

void WriteSequence(StateTextOut& out, const Sequence& sequence) {
  LineWriter(out)
      .Begin("sequence")
      .Text(sequence.id)
      .Text(sequence.name)
      .Text(sequence.notes)
      .Authored(sequence.authoredFields, DeriveSequenceAuthoredFields(sequence))
      .End();
  const std::string cuePrefix = LinePrefix("cue", sequence.id);
  for (const Cue& cue : sequence.cues) {
    // The derived set holds "name" when the name is authored, which is costly to tell.
    AuthoredFieldSet derived = DeriveCueAuthoredFields(cue);
    const bool nameAuthored = derived.Has("name");
    LineWriter line(out);
    line.Begin(cuePrefix)
        .Text(cue.id)
        .Real(cue.number)
        // The reader loads an unauthored default name as empty; writing it so keeps the text
        // of a model stable across save and reload.
        .Text(nameAuthored ? std::string_view(cue.name) : std::string_view())
        .Real(cue.fade);
    if (cue.fadeOut == -1.0 && IsPositiveZero(cue.delay) && cue.delayOut == -1.0 &&
        cue.trigger == CueTrigger::kGo && IsPositiveZero(cue.followTime)) {
      // Most cues: no fade out, no delays, triggered by Go.
      line.Raw("-1|0|-1|0|0");
    } else {
      line.Real(cue.fadeOut)
          .Real(cue.delay)
          .Real(cue.delayOut)
          .Enumerator(cue.trigger)
          .Real(cue.followTime);
    }
    line.Text(cue.command).Text(cue.notes).Authored(cue.authoredFields, std::move(derived)).End();
  }
}

void WriteNativeMarkerRegion(StateTextOut& out, const NativeMarkerRegion& entry) {
  LineWriter(out)
      .Begin("native_marker_region")
      .Text(entry.id)
      .Text(entry.guid)
      .Enumerator(entry.kind)
      .Text(entry.name)
      .Integer(entry.displayNumber)
      .Real(entry.startSeconds)
      .Real(entry.endSeconds)
      .Color(entry.customColor)
      .Color(entry.displayedColor)
      .Integer(entry.laneNumber)
      .Flag(entry.hidden)
      .Flag(entry.visible)
      .Flag(entry.uiSelected)
      .Enumerator(entry.state)
      .Text(entry.trackId)
      .Text(entry.carriedText)
      .End();
}

void WriteEvent(StateTextOut& out, std::string_view linePrefix, const Event& event) {
  LineWriter line(out);
  line.Begin(linePrefix).Text(event.id).Real(event.positionSeconds).Text(event.token);
  line.Text(event.cueId);
  if (!event.cue_target_hint && event.nativeRegionId.empty() && event.fadeOverwrite == -1.0 &&
      event.state == EntityState::kNormal) {
    // Most events: no hint (two empty fields), no region, no fade override, normal state.
    line.Raw("|||-1|0");
  } else {
    if (event.cue_target_hint) {
      line.Text(event.cue_target_hint->sequenceId)
          .Raw(FormatCueNumber(event.cue_target_hint->cueNumber));
    } else {
      line.Raw("").Raw("");
    }
    line.Text(event.nativeRegionId).Real(event.fadeOverwrite).Enumerator(event.state);
  }
  line.Authored(event.authoredFields, DeriveEventAuthoredFields(event)).End();
  if (!event.bindings.empty()) WriteBindings(out, "event", event.id, event.bindings);
}

// A time below the smallest normal is written as 0, which would put such an end on its offset
// and the show would never load again; the end is written as the smallest normal instead.
double StoredTimecodeEnd(double endSeconds) {
  constexpr double kSmallestNormal = std::numeric_limits<double>::min();
  return endSeconds > 0.0 && endSeconds < kSmallestNormal ? kSmallestNormal : endSeconds;
}

void WriteTimecode(StateTextOut& out, const Timecode& timecode) {
  LineWriter(out)
      .Begin("timecode")
      .Text(timecode.id)
      .Text(timecode.name)
      .Real(timecode.frameRate)
      .Real(timecode.offsetSeconds)
      .Real(StoredTimecodeEnd(timecode.endSeconds))
      .Flag(timecode.manualBounds)
      .Enumerator(timecode.state)
      .Text(timecode.notes)
      .Authored(timecode.authoredFields, DeriveTimecodeAuthoredFields(timecode))
      .End();
  WriteBindings(out, "timecode", timecode.id, timecode.bindings);
  for (const TimeRange& range : timecode.ranges) {
    LineWriter(out)
        .Begin("range")
        .Text(timecode.id)
        .Text(range.id)
        .Text(range.name)
        .Real(range.startSeconds)
        .Real(range.durationSeconds)
        .Color(range.color)
        .Enumerator(range.state)
        .Authored(range.authoredFields, DeriveTimeRangeAuthoredFields(range))
        .End();
  }
  for (const TimecodeMarkerRegionMembership& membership : timecode.markerRegionMemberships) {
    LineWriter(out)
        .Begin("timecode_marker_region")
        .Text(timecode.id)
        .Text(membership.nativeMarkerRegionId)
        .End();
  }
  for (const TimecodeTrack& track : timecode.tracks) {
    LineWriter(out)
        .Begin("track")
        .Text(timecode.id)
        .Text(track.id)
        .Text(track.name)
        .Text(track.sequenceId)
        .Color(track.color)
        .Enumerator(track.state)
        .Text(track.defaultToken)
        .Text(track.notes)
        .Text(track.reaperTrackGuid)
        .Flag(track.overlayExtend)
        .Enumerator(track.cueAssignmentMode)
        .Real(track.staticCueNumber)
        .Authored(track.authoredFields, DeriveTrackAuthoredFields(track))
        .End();
    WriteBindings(out, "track", track.id, track.bindings);
    const std::string eventPrefix = LinePrefix("event", track.id);
    for (const Event& event : track.events) WriteEvent(out, eventPrefix, event);
  }
}

std::string SerializeText(const ShowProject& project, bool withMailboxes) {
  // About 100 bytes an event or cue is typical; one reservation saves most regrowth.
  StateTextOut out(4096 + (project.CountEvents() + project.CountCues()) * 100);
  out.Append(kProjectStateHeader);
  out.Push('\n');

  std::string value;
  const auto escaped = [&value](std::string_view text) -> std::string_view {
    value.clear();
    AppendEscapedStateText(value, text);
    return value;
  };
  const auto number = [&value](std::uint64_t n) -> std::string_view {
    value.clear();
    AppendStateUnsigned(value, n);
    return value;
  };
  WriteMeta(out, "schema_version", number(kStateTextSchemaVersion));
  WriteMeta(out, "project_id", escaped(project.project_id));
  WriteMeta(out, "project_name", escaped(project.project_name));
  WriteMeta(out, "next_generated_id", number(project.next_generated_id));
  WriteMeta(out, "next_timecode_name_ordinal", number(project.next_timecode_name_ordinal));
  WriteMeta(out, "next_sequence_name_ordinal", number(project.next_sequence_name_ordinal));
  WriteMeta(out, "active_display_profile_id", escaped(project.active_display_profile_id));

  if (withMailboxes) WriteMailboxes(out, project);
  WriteBindings(out, "project", project.project_id, project.bindings);
  for (const DisplayProfile& profile : project.display_profiles) WriteDisplayProfile(out, profile);
  for (const Sequence& sequence : project.sequences) WriteSequence(out, sequence);
  for (const NativeMarkerRegion& entry : project.native_marker_regions) {
    WriteNativeMarkerRegion(out, entry);
  }
  for (const Timecode& timecode : project.timecodes) WriteTimecode(out, timecode);
  return out.Finish();
}

}  // namespace

std::string ProjectStateCodec::Serialize(const ShowProject& project) {
  return SerializeText(project, true);
}

std::string ProjectStateCodec::ComputeFingerprint(const ShowProject& project) {
  // Same text as serializing a copy without mailboxes, without copying the model.
  const std::string text = SerializeText(project, false);
  std::uint64_t hash = kFnvOffsetBasis;
  for (const char byte : text) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= kFnvPrime;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string fingerprint(16, '0');
  for (int i = 15; i >= 0; --i) {
    fingerprint[static_cast<std::size_t>(i)] = kDigits[hash & 0x0F];
    hash >>= 4;
  }
  return fingerprint;
}

}  // namespace vlt3

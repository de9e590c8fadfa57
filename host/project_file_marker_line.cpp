// The one-pass reader of the usual MARKER lines, in a unit of its own: the cursor's small steps
// are then inlined into it, which the large unit of the other readers leaves out.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <system_error>

#include "project_file.h"

namespace vlt3::host {
namespace {

bool IsFieldBlank(char c) { return c == ' ' || c == '\t'; }
bool IsFieldQuote(char c) { return c == '"' || c == '\'' || c == '`'; }

// Walks the fields of one line as TokenizeRppLine splits them, for the shapes it handles alone.
class PlainFieldCursor {
 public:
  explicit PlainFieldCursor(std::string_view line)
      : at_(line.data()), end_(line.data() + line.size()) {}

  // Moves to the next field's first byte; false at the end of the line.
  bool NextField() {
    while (at_ != end_ && IsFieldBlank(*at_)) ++at_;
    return at_ != end_;
  }
  // An unquoted field up to the next blank; empty when the field starts with a quote.
  std::string_view TakeBare() {
    const char* start = at_;
    if (IsFieldQuote(*at_)) return {};
    while (at_ != end_ && !IsFieldBlank(*at_)) ++at_;
    return {start, static_cast<size_t>(at_ - start)};
  }
  // Up to nine plain digits, as TryParseRppInt reads them; false for any other field.
  bool TakeDigits(int* value) {
    const char* start = at_;
    unsigned parsed = 0;
    while (at_ != end_ && static_cast<unsigned char>(*at_ - '0') <= 9) {
      parsed = parsed * 10 + static_cast<unsigned>(*at_ - '0');
      ++at_;
    }
    if (at_ == start || at_ - start > 9 || !AtFieldEnd()) return false;
    *value = static_cast<int>(parsed);
    return true;
  }
  // A number as TryParseRppDouble reads it, parsed where it stands: where from_chars stops must
  // be the field's end. A leading '+' is left to the general path.
  bool TakeNumber(double* value) {
    double parsed = 0;
    auto [stop, ec] = std::from_chars(at_, end_, parsed);
    if (ec != std::errc() || stop == at_ || !std::isfinite(parsed)) return false;
    at_ = stop;
    if (!AtFieldEnd()) return false;
    *value = parsed;
    return true;
  }
  // A GUID field: TryParseGuid takes no blank, so 38 bytes it reads followed by a field end are
  // the whole field.
  bool TakeGuid(GUID* guid) {
    constexpr size_t kGuidText = 38;
    if (static_cast<size_t>(end_ - at_) < kGuidText ||
        !TryParseGuid(std::string_view(at_, kGuidText), guid)) {
      return false;
    }
    at_ += kGuidText;
    return AtFieldEnd();
  }
  bool AtQuote() const { return IsFieldQuote(*at_); }
  // A bare field, or a quoted one closed and followed by a blank or the line's end; false for
  // the rest, where the tokenizer's rules for unclosed and adjoining quotes come in.
  bool TakeText(std::string_view* text) {
    if (!IsFieldQuote(*at_)) {
      *text = TakeBare();
      return true;
    }
    const void* close = std::memchr(at_ + 1, *at_, static_cast<size_t>(end_ - at_ - 1));
    if (!close) return false;
    const char* after = static_cast<const char*>(close) + 1;
    *text = std::string_view(at_ + 1, static_cast<size_t>(after - at_ - 2));
    at_ = after;
    return AtFieldEnd();
  }

 private:
  bool AtFieldEnd() const { return at_ == end_ || IsFieldBlank(*at_); }

  const char* at_;
  const char* end_;
};

}  // namespace

bool TryReadPlainMarkerLine(std::string_view line, HostMarker* marker, bool* hasGuid) {
  constexpr std::string_view kHead = "MARKER";
  if (!line.starts_with(kHead) || line.size() == kHead.size() ||
      !IsFieldBlank(line[kHead.size()])) {
    return false;
  }
  PlainFieldCursor fields(line.substr(kHead.size()));
  int number = 0;
  double start = 0;
  std::string_view name;
  int flags = 0;
  if (!fields.NextField() || !fields.TakeDigits(&number)) [[unlikely]]
    return false;
  if (!fields.NextField() || !fields.TakeNumber(&start)) [[unlikely]]
    return false;
  if (!fields.NextField()) [[unlikely]]
    return false;
  // A quoted name can always be saved; a bare one with a carriage return needs quotes, which it
  // may not be able to have, so the general reader decides.
  const bool quotedName = fields.AtQuote();
  if (!fields.TakeText(&name) || (!quotedName && name.find('\r') != std::string_view::npos))
      [[unlikely]]
    return false;
  if (!fields.NextField() || !fields.TakeDigits(&flags)) [[unlikely]]
    return false;
  // The optional fields, each read only when the line holds it; the rest stay as they are. The
  // usual lines hold them all and read: marked so, the compiler keeps each step inline.
  int color = marker->color;
  std::string_view colorOrder;
  GUID guid = marker->guid;
  int lane = marker->lane;
  bool readGuid = false;
  bool fieldAfterGuid = false;
  // The fields the host keeps without modelling them are left to the general reader unless they
  // hold their usual values.
  if (fields.NextField()) [[likely]] {
    if (!fields.TakeDigits(&color)) [[unlikely]]
      return false;
    if (fields.NextField()) [[likely]] {
      if (fields.TakeBare() != "1") [[unlikely]]
        return false;
      if (fields.NextField()) [[likely]] {
        colorOrder = fields.TakeBare();
        if (colorOrder != "B" && colorOrder != "R") [[unlikely]]
          return false;
        if (fields.NextField()) [[likely]] {
          if (!fields.TakeGuid(&guid)) [[unlikely]]
            return false;
          readGuid = true;
          if (fields.NextField()) [[likely]] {
            if (fields.TakeBare() != "0") [[unlikely]]
              return false;
            fieldAfterGuid = true;
            if (fields.NextField() && (!fields.TakeDigits(&lane) || fields.NextField()))
                [[unlikely]]
              return false;
          }
        }
      }
    }
  }
  marker->number = number;
  marker->start = start;
  marker->end = start;
  marker->name.assign(name.data(), name.size());
  SetMarkerFlags(flags, marker);
  marker->color = color;
  if (!colorOrder.empty() && colorOrder != marker->colorOrder) {
    marker->colorOrder.assign(colorOrder.data(), colorOrder.size());
  }
  marker->guid = guid;
  marker->lane = lane;
  marker->hasFieldAfterGuid = fieldAfterGuid;
  marker->kept.reset();
  *hasGuid = readGuid;
  return true;
}

}  // namespace vlt3::host

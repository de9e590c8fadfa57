/*
 * Turns a click on a popover into the description of a text edit, stores edited text and
 * normalizes the add-count fields. The hit leads to an item, the item's type decides which part is
 * editable and under which key its text lives, and that same key is later handed to the setter.
 * Text comes from the state when an entry exists and otherwise from the item. Count texts are
 * reduced to a number within the bound found for their key.
 */
#include "popover/popover_text_edit.h"

#include <algorithm>
#include <charconv>
#include <variant>

#include "popover/popover_item_rules.h"

namespace vlt3 {
namespace {

using popover_internal::ScalePx;
using Part = PopoverPrimitivePart;

// A stored empty text counts as text, so a field the user cleared does not fall back to its
// default. The result refers into the state or to `fallback`, so it must be copied before either
// changes.
const std::string& StoredTextOr(const PopoverPrimitiveState& state, const std::string& key,
                                const std::string& fallback) {
  const auto it = state.textValues.find(key);
  return it != state.textValues.end() ? it->second : fallback;
}

int NotesScrollStep(const PopoverPrimitiveState& state, const std::string& id, int dpi) {
  const auto it = state.scrollSteps.find(id);
  if (it != state.scrollSteps.end() && it->second >= 1) return it->second;
  return std::max(1, ScalePx(16, dpi));
}

}  // namespace

bool ResolvePopoverPrimitiveEditDescriptor(const std::vector<PopoverPrimitive>& primitives,
                                           const PopoverPrimitiveState& state,
                                           const PopoverPrimitiveHitResult& hit, int dpi,
                                           PopoverPrimitiveEditDescriptor& descriptor) {
  // The output is cleared first and filled from `d` only at the very end, so each early return
  // leaves an invalid descriptor and no half-filled one.
  descriptor = PopoverPrimitiveEditDescriptor{};
  if (!hit.hit) return false;
  const PopoverPrimitive* primitive =
      popover_internal::FindPrimitiveById(primitives, hit.primitiveId);
  if (primitive == nullptr) return false;
  PopoverPrimitiveEditDescriptor d;
  d.rect = hit.partRect;
  bool editable = false;
  if (const auto* row = std::get_if<PopoverOptionRow>(&primitive->value)) {
    // A row without an inline field has an empty field id, which an empty part id would match; the
    // check for an empty part id rules that out.
    if (hit.part == Part::kField && !hit.partId.empty() && hit.partId == row->inlineFieldId &&
        !row->disabled && !row->inlineFieldDisabled) {
      editable = true;
      d.kind = kPopoverTextEditSingleLine;
      d.valueKey = row->inlineFieldId;
      d.text = StoredTextOr(state, d.valueKey, row->inlineFieldText);
    }
  } else if (const auto* fields = std::get_if<PopoverFieldRow>(&primitive->value)) {
    if (hit.part == Part::kField && !hit.partId.empty()) {
      const auto cell = std::find_if(fields->cells.begin(), fields->cells.end(),
                                     [&](const PopoverFieldCell& c) { return c.id == hit.partId; });
      if (cell != fields->cells.end() && !cell->disabled) {
        editable = true;
        d.kind = kPopoverTextEditSingleLine;
        d.valueKey = cell->id;
        d.text = StoredTextOr(state, d.valueKey, cell->text);
      }
    }
  } else if (const auto* group = std::get_if<PopoverControlGroup>(&primitive->value)) {
    if (hit.part == Part::kField && hit.partId == group->fieldId && !group->fieldDisabled) {
      editable = true;
      d.kind = kPopoverTextEditSingleLine;
      d.valueKey = group->fieldId;
      d.text = StoredTextOr(state, d.valueKey, group->fieldText);
    }
  } else if (const auto* list = std::get_if<PopoverInsetList>(&primitive->value)) {
    if (hit.part == Part::kFilterField && list->hasFilter) {
      editable = true;
      d.kind = kPopoverTextEditFilter;
      d.valueKey = list->id;
      d.text = StoredTextOr(state, d.valueKey, list->filterText);
      // Once the filter holds text, a strip of 24 scaled px at its right end is kept out of the
      // edit. At 96 dpi a right edge of 200 becomes 176; the maximum keeps a narrow field from
      // getting a right edge left of its left one.
      if (!d.text.empty()) d.rect.right = std::max(d.rect.left, d.rect.right - ScalePx(24, dpi));
    }
  } else if (const auto* notes = std::get_if<PopoverNotesTextArea>(&primitive->value)) {
    if (hit.part == Part::kBody && !notes->readOnly) {
      editable = true;
      d.kind = kPopoverTextEditMultiLine;
      d.valueKey = notes->id;
      d.text = StoredTextOr(state, d.valueKey, notes->text);
      const int inset = ScalePx(6, dpi);
      d.rect.left += inset;
      d.rect.top += inset;
      d.rect.right = std::max(d.rect.left, d.rect.right - inset);
      d.rect.bottom = std::max(d.rect.top, d.rect.bottom - inset);
      d.placeCaretAtPoint = true;
      d.caretPoint = hit.point;
      d.scrollStep = NotesScrollStep(state, notes->id, dpi);
      const auto maxIt = state.scrollMaxOffsets.find(notes->id);
      const int maxOffset = maxIt == state.scrollMaxOffsets.end() ? 0 : maxIt->second;
      // The stored offset is fitted to the current maximum and step, because either may have
      // changed since it was saved. A missing maximum counts as 0, meaning no scrolling.
      d.scrollOffset = popover_internal::ClampAndSnapScrollOffset(
          popover_internal::StoredScrollOffset(state, notes->id), maxOffset, d.scrollStep);
    }
  }
  if (!editable) return false;
  d.partId = d.valueKey;
  d.primitiveId = PopoverPrimitiveIdOf(*primitive);
  d.textInsetLeft = ScalePx(6, dpi);
  d.textInsetRight = ScalePx(6, dpi);
  // Checked after the insets, since they can use up the rectangle: at 96 dpi a notes body 12 px
  // wide loses 6 px on each side and nothing is left to edit.
  if (d.rect.left >= d.rect.right || d.rect.top >= d.rect.bottom) return false;
  d.valid = true;
  descriptor = std::move(d);
  return true;
}

bool SetPopoverPrimitiveText(PopoverPrimitiveState& state, const std::string& key,
                             const std::string& text) {
  if (key.empty()) return false;
  const auto it = state.textValues.find(key);
  // The comparison is with the stored text, not the item's default, so storing the default for the
  // first time still reports a change.
  if (it != state.textValues.end() && it->second == text) return false;
  state.textValues[key] = text;
  constexpr std::string_view kFieldSuffix = ".field";
  // The strict size comparison keeps a bare ".field" from yielding an empty base. For
  // "add-events.multi.count.field" the base is "add-events.multi.count", and the choices under its
  // ".presets" and ".secondary-presets" keys are erased.
  if (key.size() > kFieldSuffix.size() &&
      std::string_view(key).substr(key.size() - kFieldSuffix.size()) == kFieldSuffix) {
    const std::string base = key.substr(0, key.size() - kFieldSuffix.size());
    state.selectedChoices.erase(base + ".presets");
    state.selectedChoices.erase(base + ".secondary-presets");
  }
  return true;
}

std::optional<int> PopoverCountFieldBound(std::string_view key) {
  if (key == "add-events.multi.count.field") return 100;
  if (key == "add-cues.multi.count.field") return 99;
  return std::nullopt;
}

// With a bound of 100, " +12abc" gives "12", "250" gives "100", "0" and "-5" give "1", and "abc"
// gives "". The bound must be at least 1, because std::clamp needs its lower limit not to exceed
// the upper.
std::string NormalizePopoverCountText(std::string_view text, int bound) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return {};
  // Once the value passes the bound, further digits cannot bring it back.
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // With a bound of 100, "99999" is read as 9, 99, 999 and then stands still, to be clamped to
    // 100. The value cannot exceed ten times the bound plus 9, which fits for any int bound.
    if (value <= bound) value = value * 10 + (text[i] - '0');
  }
  const int clamped = negative ? 1 : static_cast<int>(std::clamp<long long>(value, 1, bound));
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, clamped);
  return std::string(buffer, result.ptr);
}

}  // namespace vlt3

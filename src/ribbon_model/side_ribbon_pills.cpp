/*
 * Turns the cue or sequence selection into the row of pills shown in the side ribbon. For cues,
 * the active sequence first narrows the selection; two or more remaining cues are merged into
 * shared or mixed values, and fewer give the pills of a single cue, with "-" where there is none.
 * Other views are passed on to BuildRibbonPillsForView, which in turn sends the cues and sequences
 * views back to this code. The result is built afresh from the project on each call, with no state
 * kept between calls.
 */
#include "ribbon_model/side_ribbon_pills.h"

#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "model/active_entities.h"
#include "model/default_names.h"
#include "model/model_lookups.h"
#include "ribbon_model/ribbon_pill_makers.h"
#include "ribbon_model/view_ribbon_pills.h"
#include "ui/value_formats.h"

namespace vlt3 {
namespace {

// Both cue paths give the Fade pill this same group, so it is treated alike for one cue and for
// many.
constexpr int kRankFade = 10;

std::string NumberText(const Cue& cue) { return ui::FormatCueNumber(cue.number); }

std::string FadeText(const Cue& cue) {
  return ui::FormatDefaultableFadeColumn(cue.fade, cue.fadeOut, IsCueFadeAuthored(cue),
                                         IsCueFadeOutAuthored(cue));
}

// Shows "-" both for no sequence and for an empty display name. The pill gets no id and is not
// marked editable.
RibbonPill SequencePill(const ShowProject& project, const Sequence* sequence) {
  RibbonPill pill;
  pill.label = "Sequence";
  pill.value = sequence != nullptr ? GetSequenceDisplayName(project, *sequence) : std::string();
  if (pill.value.empty()) pill.value = "-";
  pill.widthHint = 1;
  pill.boldValue = true;
  return pill;
}

using CueMap = std::unordered_map<std::string_view, const Cue*>;

// The first cue of each id, in model order.
CueMap MapCues(const ShowProject& project, const Sequence* only) {
  // The keys are views of the ids inside the cues and the values point at the cues themselves, so
  // the map is valid only while the project stays unchanged.
  CueMap cues;
  auto add = [&](const Sequence& sequence) {
    // try_emplace leaves an existing entry alone, which is what makes the first cue win when an id
    // occurs twice.
    for (const Cue& cue : sequence.cues) cues.try_emplace(cue.id, &cue);
  };
  if (only != nullptr) {
    add(*only);
  } else {
    for (const Sequence& sequence : project.sequences) add(sequence);
  }
  return cues;
}

// Looks each cue up once, then compares the displayed texts, not the raw numbers. Expects at least
// two ids, which its caller ensures.
std::vector<RibbonPill> BuildManyCuePills(const ShowProject& project, const Sequence* sequence,
                                          const std::vector<std::string_view>& ids) {
  const CueMap cues = MapCues(project, sequence);
  std::vector<const Cue*> selected;
  selected.reserve(ids.size());
  for (std::string_view id : ids) {
    const auto found = cues.find(id);
    selected.push_back(found != cues.end() ? found->second : nullptr);
  }
  // A cue that is gone shows "-" and is compared like any other text.
  auto common = [&](std::string (*textOf)(const Cue&)) {
    return FindRibbonCommonText(selected, [&](const Cue* cue) -> std::optional<std::string> {
      return cue != nullptr ? textOf(*cue) : std::string("-");
    });
  };
  std::vector<RibbonPill> pills;
  pills.push_back(SequencePill(project, sequence));
  const RibbonCommonText number = common(NumberText);
  RibbonPill numberPill = MakeCueNumberRibbonPill(std::string());
  if (number.state == RibbonCommonText::State::kCommon) {
    numberPill.value = number.text;
  } else {
    // Differing numbers lose the bold style and are muted, so the placeholder does not look like a
    // real cue number.
    numberPill.value = kRibbonMixedValue;
    numberPill.boldValue = false;
    numberPill.mutedValue = true;
  }
  numberPill.id = "cues.number";
  numberPill.editable = true;
  pills.push_back(std::move(numberPill));
  pills.push_back(MakeCommonValueRibbonPill(
      "Name", common([](const Cue& cue) { return GetCueDisplayName(cue); }), 0, "cues.name"));
  const RibbonCommonText fade = common(FadeText);
  // Differing fades leave the pill out altogether, whereas number and name keep theirs and show a
  // mixed value.
  if (fade.state == RibbonCommonText::State::kCommon) {
    RibbonPill pill = MakeCommonValueRibbonPill("Fade", fade, 8, "cues.fade");
    pill.collapsible = true;
    pill.group = kRankFade;
    pills.push_back(std::move(pill));
  }
  return pills;
}

// Selected cues outside the active sequence are ignored. With three cues selected and only one of
// them in that sequence, the row describes that single cue. Without an active sequence the whole
// selection counts.
std::vector<RibbonPill> BuildCuePills(const ShowProject& project) {
  const Sequence* sequence = ResolveSideRibbonSequence(project, nullptr);
  const SelectionIdSet& selectedIds = project.selection.SelectedIds(SelectionEntityKind::kCue);
  std::vector<std::string_view> ids;
  ids.reserve(selectedIds.size());
  if (sequence != nullptr) {
    const CueMap own = MapCues(project, sequence);
    for (const std::string& id : selectedIds) {
      if (own.contains(id)) ids.push_back(id);
    }
  } else {
    ids.assign(selectedIds.begin(), selectedIds.end());
  }
  if (ids.size() >= 2) return BuildManyCuePills(project, sequence, ids);

  std::string primary = project.selection.EffectivePrimaryId(SelectionEntityKind::kCue);
  // At most one id is left here. If the primary cue is not that one, for example because it lies
  // in another sequence, the remaining cue replaces it; with no id left, the primary stays cleared
  // and the pills show "-".
  if (sequence != nullptr && (ids.empty() || ids.front() != primary)) {
    primary.clear();
    for (const Cue& cue : sequence->cues) {
      if (!ids.empty() && cue.id == ids.front()) {
        primary = cue.id;
        break;
      }
    }
  }
  const Cue* cue = primary.empty() ? nullptr : FindCue(project, primary);
  // Without an active sequence, the one that holds the cue is shown instead.
  if (sequence == nullptr) sequence = ResolveSideRibbonSequence(project, cue);

  std::vector<RibbonPill> pills;
  pills.push_back(SequencePill(project, sequence));
  RibbonPill number = MakeCueNumberRibbonPill(cue != nullptr ? NumberText(*cue) : "-");
  number.id = "cues.number";
  number.editable = true;
  // The number pill stays marked editable but is disabled, as there is no cue to edit.
  if (cue == nullptr) {
    number.disabled = true;
    number.mutedValue = true;
  }
  pills.push_back(std::move(number));
  pills.push_back(MakeEditableRibbonPill(
      "cues.name", "Name", cue != nullptr ? GetCueDisplayName(*cue) : "-", {}, 0, cue != nullptr));
  RibbonPill fade = MakeEditableRibbonPill(
      "cues.fade", "Fade", cue != nullptr ? FadeText(*cue) : "-", {}, 8, cue != nullptr);
  fade.collapsible = true;
  fade.group = kRankFade;
  pills.push_back(std::move(fade));
  return pills;
}

}  // namespace

const Sequence* ResolveSideRibbonSequence(const ShowProject& project, const Cue* cue) {
  const std::string active = GetActiveSequenceId(project);
  if (const Sequence* sequence = active.empty() ? nullptr : FindSequence(project, active)) {
    return sequence;
  }
  // Reached also when the active id matches no sequence. The cue is then found by id, not by
  // address, so an empty id can identify nothing.
  if (cue == nullptr || cue->id.empty()) return nullptr;
  for (const Sequence& sequence : project.sequences) {
    for (const Cue& held : sequence.cues) {
      if (held.id == cue->id) return &sequence;
    }
  }
  return nullptr;
}

std::vector<RibbonPill> BuildSideRibbonPills(const ShowProject& project, ui::TableView view,
                                             const ui::ThemeColors& colors) {
  // The cues view must be handled here: BuildRibbonPillsForView sends it straight back, and
  // passing it on would make the two functions call each other without end.
  if (view != ui::TableView::kCues) return BuildRibbonPillsForView(project, view, colors);
  return BuildCuePills(project);
}

// Two or more selected sequences give a summary and, where there is one, a name pill. Otherwise
// the active sequence is used, and without one the row is empty.
std::vector<RibbonPill> BuildSequenceRibbonPills(const ShowProject& project,
                                                 const ui::ThemeColors& colors) {
  const SelectionIdSet& ids = project.selection.SelectedIds(SelectionEntityKind::kSequence);
  if (ids.size() >= 2) {
    std::vector<RibbonPill> pills =
        BuildSelectionSummaryPills(ids.size(), "sequence", "sequences", colors);
    const RibbonCommonText name =
        FindRibbonCommonText(ids, [&](const std::string& id) -> std::optional<std::string> {
          const Sequence* sequence = FindSequence(project, id);
          // A missing sequence yields no value here, unlike a missing cue, which yields "-".
          if (sequence == nullptr) return std::nullopt;
          return GetSequenceDisplayName(project, *sequence);
        });
    if (name.state != RibbonCommonText::State::kNone) {
      pills.push_back(MakeCommonValueRibbonPill("Name", name, 0, "sequences.name"));
    }
    return pills;
  }
  const std::string id = GetActiveSequenceId(project);
  const Sequence* sequence = id.empty() ? nullptr : FindSequence(project, id);
  if (sequence == nullptr) return {};
  return {MakeEditableRibbonPill("sequences.name", "Name",
                                 GetSequenceDisplayName(project, *sequence), {}, 0, true)};
}

// The id is left to the callers, and both cue paths set "cues.number" before adding the pill.
RibbonPill MakeCueNumberRibbonPill(std::string value) {
  RibbonPill pill;
  pill.label = "#";
  pill.value = std::move(value);
  pill.widthHint = 7;
  pill.boldValue = true;
  return pill;
}

}  // namespace vlt3

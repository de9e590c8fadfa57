/*
 * Draws the primitives of a popover from a finished layout, reading layout and state through const
 * references. PaintPopoverPrimitives walks the layout items, finds the primitive with the same id,
 * sets a clip and passes the pair to PaintPrimitiveBlock, which picks the painter for the
 * primitive's type. A shared Painter carries the backend, state, colours and DPI to those
 * painters. They take their boxes from the item's rectangles and compare the state's hover ids
 * with the item. Values such as text, choices and toggles come from the state's maps, with the
 * primitive's own default used when no entry exists.
 */
#include "popover/popover_paint.h"

#include <algorithm>
#include <string>

#include "popover/popover_item_rules.h"
#include "popover/popover_measure.h"
#include "ui/caption_text.h"
#include "ui/owner_draw_scrollbar.h"
#include "ui/primitive_painters.h"
#include "ui/seams.h"
#include "ui/theme_manager.h"

namespace vlt3 {
namespace {

using popover_internal::ScalePx;
using popover_internal::ScalePxAtLeast1;
using Part = PopoverPrimitivePart;
using Kind = PopoverPrimitiveKind;

// DT_NOPREFIX is in each of these flag sets so that an ampersand in a label is drawn as a
// character and not taken as a shortcut marker.
constexpr unsigned kLine = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
constexpr unsigned kCentredLine =
    DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
constexpr unsigned kRightLine =
    DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
// Without DT_END_ELLIPSIS, since a one-character glyph in a tight box would otherwise be replaced
// by dots. The trailing tag below leaves it out too, its width having been measured beforehand.
constexpr unsigned kCentredGlyph = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
constexpr unsigned kRightTag = DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
constexpr unsigned kWrapped = DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX;

constexpr ui::BackendFontRole kSmall = ui::BackendFontRole::kSmall;
constexpr ui::BackendFontRole kBody = ui::BackendFontRole::kBody;

constexpr int kChevronExpandedIcon = 3016;
constexpr int kChevronCollapsedIcon = 3014;

// One pass's shared inputs.
struct Painter {
  // The backend, state and colours are held by reference, so a Painter must not outlive the paint
  // call that built it.
  ui::IDrawingBackend& b;
  const PopoverPrimitiveState& state;
  const ui::ThemeColors& colors;
  int dpi;

  int S(int n) const { return ScalePx(n, dpi); }
  ui::ColorWord C(int index) const { return colors[index]; }
  // Lays translucent white over what is already there, so it has to follow the background fill and
  // come before text and outlines. Painters use it for selection as well as for hover.
  void Wash(const RECT& r) const {
    b.ApplyHoverWash(r, ui::MakeColor(255, 255, 255), colors.HoverAlpha());
  }
  void Text(const std::string& text, const RECT& r, unsigned flags, ui::ColorWord color,
            ui::BackendFontRole role, bool fit = true) const {
    b.DrawTextUtf8(text.c_str(), r, flags, color, role, fit);
  }
  void Caption(const std::string& text, const RECT& r, ui::ColorWord color, bool fit) const {
    ui::DrawCaptionTextUtf8(b, text.c_str(), r, kLine, color, dpi, fit);
  }
  // Insets the text by 6 scaled units on both sides. The right edge is held at or beyond the left
  // one, so a box 8 units wide gives an empty rectangle at 6 and not one running from 6 back to 2.
  RECT FieldTextRect(const RECT& box) const {
    return RECT{box.left + S(6), box.top, std::max(box.left + S(6), box.right - S(6)),
                std::max(box.top, box.bottom)};
  }
  void Outline(const RECT& r, int colorIndex) const { b.DrawRectOutline(r, C(colorIndex), S(1)); }
};

// The kinds and ids are lists parallel to partRects but may be shorter. A missing kind reads as
// kBody and a missing id as an empty string, so loops over partRects can call both helpers without
// checking lengths.
Part PartAt(const PopoverPrimitiveLayoutItem& item, size_t i) {
  return i < item.parts.size() ? item.parts[i] : Part::kBody;
}
// Returns a reference, so the fallback is a static string; a local one would be gone before the
// caller read it.
const std::string& PartIdAt(const PopoverPrimitiveLayoutItem& item, size_t i) {
  static const std::string kEmpty;
  return i < item.partIds.size() ? item.partIds[i] : kEmpty;
}

// Matches on item id and part kind but ignores the part index. It suits parts that occur once in
// an item; where several parts share a kind, HoveredAt is needed or they would all light up
// together.
bool HoveredOn(const PopoverPrimitiveLayoutItem& item, const PopoverPrimitiveState& state,
               Part part) {
  return state.hoverPrimitiveId == item.id && state.hoverPart == static_cast<int>(part);
}
// The index is the position in item.partRects, not the position in the primitive's own list of
// cells, chips or buttons. The two can differ when the layout leaves parts out.
bool HoveredAt(const PopoverPrimitiveLayoutItem& item, const PopoverPrimitiveState& state,
               Part part, size_t index) {
  return HoveredOn(item, state, part) && state.hoverPartIndex == static_cast<int>(index);
}

ui::SeamKind TopSeamKind(Kind kind) {
  return kind == Kind::kSectionHeader || kind == Kind::kOptionRow || kind == Kind::kActionFooter
             ? ui::SeamKind::kStrong
             : ui::SeamKind::kNone;
}
ui::SeamKind BottomSeamKind(Kind kind) {
  if (kind == Kind::kSectionHeader) return ui::SeamKind::kStrong;
  if (kind == Kind::kInlineSettingsRow) return ui::SeamKind::kPlain;
  return ui::SeamKind::kNone;
}

void TopSeam(const Painter& p, const PopoverPrimitiveLayoutItem& item) {
  if (!item.noTopSeam) {
    ui::DrawSeam(p.b, item.rect, ui::SurfaceEdge::kTop, p.colors, TopSeamKind(item.kind), 1);
  }
}
void BottomSeam(const Painter& p, const PopoverPrimitiveLayoutItem& item) {
  if (!item.noBottomSeam) {
    ui::DrawSeam(p.b, item.rect, ui::SurfaceEdge::kBottom, p.colors, BottomSeamKind(item.kind), 1);
  }
}

int Height(const RECT& r) { return r.bottom - r.top; }

// Shrinks a rectangle on all four sides without letting it invert. A box from 0 to 10 with an
// inset of 6 gives left 6 and right max(6, 4) = 6, which is empty.
RECT InsetBox(const RECT& r, int inset) {
  const int left = r.left + inset;
  const int top = r.top + inset;
  return RECT{left, top, std::max<int>(left, r.right - inset),
              std::max<int>(top, r.bottom - inset)};
}

// An id with no recorded maximum gets 0. The list and the notes area both take their drawn offset
// from here, each with its own step: the row height for the list, and a stored or default step for
// the notes.
int SnappedOffset(const PopoverPrimitiveState& state, const std::string& id, int step) {
  const auto it = state.scrollMaxOffsets.find(id);
  const int maxOffset = it == state.scrollMaxOffsets.end() ? 0 : it->second;
  return popover_internal::ClampAndSnapScrollOffset(popover_internal::StoredScrollOffset(state, id),
                                                    maxOffset, step);
}

int StoredMaxOffset(const PopoverPrimitiveState& state, const std::string& id) {
  const auto it = state.scrollMaxOffsets.find(id);
  return it == state.scrollMaxOffsets.end() ? 0 : it->second;
}

// Places the track against the right edge, one scaled unit in from the right, top and bottom so
// that the box outline stays visible. For a box from 0 to 100 at 1:1 scale the track runs from 91
// to 99. The visible argument is the viewport's share of the content and position is the offset's
// share of the maximum; callers divide by that maximum, so they call this only when it is above
// zero.
void PaintItemScrollbar(const Painter& p, const RECT& box, double visible, double position) {
  const int bar = ScalePxAtLeast1(8, p.dpi);
  const RECT track{std::max(box.left + p.S(1), box.right - p.S(1) - bar), box.top + p.S(1),
                   box.right - p.S(1), std::max(box.top + p.S(1), box.bottom - p.S(1))};
  const auto layout = ui::LayoutOwnerDrawScrollbar(
      track, ui::OwnerDrawScrollbarOrientation::kVertical, visible, position, p.dpi);
  ui::PaintOwnerDrawScrollbar(p.b, layout, ui::OwnerDrawScrollbarPaintSpec{});
}

// A disabled chip keeps its selection outline but gets no wash and uses the secondary text colour.
// An icon id below 1 means no icon, and the label is then simply centred.
void PaintChip(const Painter& p, const RECT& r, const std::string& label, bool selected,
               bool hovered, bool disabled, int iconId) {
  const ui::ColorWord textColor = p.C(disabled ? ui::kSecondaryText : ui::kText);
  p.b.FillRectSolid(r, p.C(ui::kRaisedSurface));
  if ((selected || hovered) && !disabled) p.Wash(r);
  p.Outline(r, selected ? ui::kSelectionOutline : ui::kStrongSeam);
  const int a = r.left + p.S(7);
  const int b = std::max<int>(a, r.right - p.S(7));
  if (iconId < 1) {
    p.Text(label, RECT{a, r.top, b, std::max(r.top, r.bottom)}, kCentredLine, textColor, kBody);
    return;
  }
  const int gap = label.empty() ? 0 : p.S(6);
  const int w = popover_internal::MeasureBodyText(p.b, label);
  // Centres icon, gap and label as one group. At 1:1 scale with a chip from 0 to 100 and a label
  // 40 wide, a is 7 and b is 93, the group is 14 + 6 + 40 = 60, and the shift is (93 - 67) / 2 =
  // 13. The icon is then centred on 27 and the label runs from 40 to 80.
  const int shift = (b - (a + p.S(14) + gap + w)) / 2;
  // The division by 192 gives half of the 14 unit icon at the current DPI in one rounding step:
  // 1392 / 192 = 7 at 96 DPI and 1728 / 192 = 9 at 120 DPI.
  p.b.DrawIcon(a + shift + (14 * p.dpi + 48) / 192, r.top + (r.bottom - r.top) / 2, p.S(14), iconId,
               textColor);
  p.Text(label,
         RECT{a + p.S(14) + gap + shift, r.top,
              std::min<int>(a + p.S(14) + gap + w + shift, r.right - p.S(7)),
              std::max(r.top, r.bottom)},
         kLine, textColor, kBody);
}

// Fill comes first, then wash, then outline and tick, so hovering does not tint the lines. The
// tick uses the window background colour to stand out against the selection fill.
void PaintCheckboxBox(const Painter& p, const RECT& q, bool checked, bool hovered, bool disabled) {
  const int t = p.S(1);
  p.b.FillRectSolid(q, p.C(checked ? ui::kSelectionOutline : ui::kWindowBackground));
  if (hovered && !disabled) p.Wash(q);
  if (!checked) {
    p.b.DrawRectOutline(q, p.C(ui::kStrongSeam), t);
    return;
  }
  p.b.DrawRectOutline(q, p.C(ui::kSelectionOutline), t);
  const int w = q.right - q.left;
  const int h = q.bottom - q.top;
  const ui::ColorWord mark = p.C(ui::kWindowBackground);
  // The tick is two strokes meeting at the lower middle. In a box 13 wide and high they run from
  // (3, 6) to (6, 9) and from there to (9, 3).
  p.b.DrawLine(q.left + w / 4, q.top + h / 2, q.left + w / 2, q.top + h * 3 / 4, mark, t);
  p.b.DrawLine(q.left + w / 2, q.top + h * 3 / 4, q.left + w * 3 / 4, q.top + h / 4, mark, t);
}

// The box at the part's left edge, vertically centred, and its label to the right.
void PaintCheckboxInPart(const Painter& p, const RECT& part, const PopoverCheckbox& box,
                         bool checked, bool hovered) {
  const int size = p.S(13);
  // Top and bottom are both derived from the part's height so that they round the same way. With a
  // part 24 high and a size of 13 the offsets are 11 / 2 = 5 and 37 / 2 = 18, which keeps the box
  // exactly 13 high.
  const RECT q{part.left, part.top + (Height(part) - size) / 2, part.left + size,
               part.top + (Height(part) + size) / 2};
  PaintCheckboxBox(p, q, checked, hovered, box.disabled);
  p.Text(box.label, RECT{q.right + p.S(4), part.top, part.right, part.bottom}, kLine,
         p.C(box.disabled ? ui::kSecondaryText : ui::kText), kBody);
}

// A stored value wins even when it is false, so a box that is checked by default stays unchecked
// once the state says so.
bool CheckboxChecked(const PopoverPrimitiveState& state, const PopoverCheckbox& box) {
  const auto it = state.checkboxValues.find(box.id);
  return it != state.checkboxValues.end() ? it->second : box.checkedByDefault;
}

// Returns a reference to either the stored text or the fallback, so the fallback must outlive the
// result and must not be a temporary. A stored empty string counts as a value: a field that was
// cleared shows as empty and does not return to its default text.
const std::string& TextOr(const PopoverPrimitiveState& state, const std::string& key,
                          const std::string& fallback) {
  const auto it = state.textValues.find(key);
  return it != state.textValues.end() ? it->second : fallback;
}

// Once the key has a stored choice, the default flag is ignored and only the matching id is
// selected. This keeps a default entry from staying lit beside the chosen one.
bool ChoiceSelected(const PopoverPrimitiveState& state, const std::string& key,
                    const std::string& id, bool byDefault) {
  const auto it = state.selectedChoices.find(key);
  return it != state.selectedChoices.end() ? it->second == id : byDefault;
}

void PaintButton(const Painter& p, const RECT& r, const std::string& label, int style, bool hovered,
                 bool disabled, bool compact, bool accentBar, std::uint32_t accentColor,
                 bool framed) {
  // The spec holds a raw pointer into the label's buffer, so the label must stay alive and
  // unchanged until the paint call returns.
  PrimitiveButtonSpec look{};
  look.label = label.c_str();
  look.style = popover_internal::ButtonStyleOf(style);
  look.hovered = hovered;
  look.disabled = disabled;
  look.compact = compact;
  look.accentBar = accentBar;
  look.accentColor = accentColor;
  look.framed = framed;
  PaintPrimitiveButton(p.b, r, look, p.dpi);
}

// Text field box of option rows, field rows and control groups.
void PaintFieldBox(const Painter& p, const RECT& box, const std::string& text, bool inactive,
                   bool hovered, bool fillWhenInactive) {
  p.b.FillRectSolid(box,
                    p.C(inactive && fillWhenInactive ? ui::kRaisedSurface : ui::kWindowBackground));
  if (hovered && !inactive) p.Wash(box);
  p.Outline(box, hovered && (!inactive || !fillWhenInactive) ? ui::kHoverOutline : ui::kStrongSeam);
  p.Text(text, p.FieldTextRect(box), kLine, p.C(inactive ? ui::kSecondaryText : ui::kText), kBody);
}

void PaintSectionHeader(const Painter& p, const PopoverSectionHeader& header,
                        const PopoverPrimitiveLayoutItem& item) {
  const RECT& r = item.rect;
  // The disclosure part counts as part of the header, so moving the pointer from the title to the
  // chevron does not drop the highlight.
  const bool hovered =
      HoveredOn(item, p.state, Part::kBody) || HoveredOn(item, p.state, Part::kDisclosure);
  p.b.FillRectSolid(r, p.C(ui::kRaisedSurface));
  if (hovered && !header.toggleDisabled) p.Wash(r);
  // The seams come after the fill and the wash because both of those cover the whole rectangle.
  TopSeam(p, item);
  BottomSeam(p, item);
  int titleLeft = r.left + p.S(4);
  if (header.collapsible) {
    const auto it = p.state.sectionExpanded.find(header.id);
    const bool expanded =
        it != p.state.sectionExpanded.end() ? it->second : header.expandedByDefault;
    const ui::ColorWord chevron = p.C(hovered ? ui::kText : ui::kSecondaryText);
    const RECT& d = item.disclosureRect;
    // DrawIcon reports whether it drew anything. When it did not, a letter-like glyph stands in,
    // so the expanded state can still be seen without the icon.
    if (!p.b.DrawIcon((d.left + d.right) / 2, (d.top + d.bottom) / 2, p.S(14),
                      expanded ? kChevronExpandedIcon : kChevronCollapsedIcon, chevron)) {
      p.Text(expanded ? "v" : ">", d, kCentredGlyph, chevron, kBody, false);
    }
    p.b.DrawLine(d.right - p.S(1), r.top, d.right - p.S(1), r.bottom, p.C(ui::kStrongSeam), p.S(1));
    titleLeft = d.right + p.S(4);
  }
  p.Caption(header.title, RECT{titleLeft, r.top, r.right - p.S(6), r.bottom},
            p.C(ui::kSecondaryText), false);
}

void PaintOptionRow(const Painter& p, const PopoverOptionRow& row,
                    const PopoverPrimitiveLayoutItem& item) {
  const RECT& r = item.rect;
  // A disabled row that is selected still shows its dot, but gets no wash and uses the secondary
  // text colour.
  const bool selected = popover_internal::OptionSelected(row, p.state);
  if ((selected || HoveredOn(item, p.state, Part::kBody)) && !row.disabled) p.Wash(r);
  TopSeam(p, item);
  const int middle = (r.top + r.bottom) / 2;
  if (selected) {
    p.b.FillCircle(r.left + p.S(10) + (8 * p.dpi + 48) / 192, middle, 2 * p.S(4),
                   p.C(ui::kSelectionOutline));
  }
  const ui::ColorWord textColor = p.C(row.disabled ? ui::kSecondaryText : ui::kText);
  // The part count serves as the "not found" value. If the row names no inline field, or the
  // layout has no field part with that id, hasField is false and the label may use the full width.
  size_t fieldIndex = item.partRects.size();
  if (!row.inlineFieldId.empty()) {
    for (size_t i = 0; i < item.partRects.size(); ++i) {
      if (PartAt(item, i) == Part::kField && PartIdAt(item, i) == row.inlineFieldId) {
        fieldIndex = i;
        break;
      }
    }
  }
  const bool hasField = fieldIndex < item.partRects.size();
  // The label must end before the inline field, with a gap of 4 units; without a field it ends 10
  // units before the row's right edge.
  const int labelLimit = hasField ? item.partRects[fieldIndex].left - p.S(4) : r.right - p.S(10);
  // Space for the dot is kept even when the row is not selected, so labels do not move on
  // selection. At 1:1 scale this is 10 + 16 = 26, the same indent that option details and nested
  // rows use, which lines them up under the label.
  int x = r.left + p.S(10) + 2 * p.S(8);
  if (row.iconId > 0) {
    p.b.DrawIcon(x + (14 * p.dpi + 48) / 192, middle, p.S(14), row.iconId, textColor);
    x += p.S(14) + p.S(4);
  }
  // With a detail line, the label is centred in the top 30 units and the detail takes the
  // remainder, starting 2 units higher so that the two lines sit closer together.
  const int labelBottom = row.detail.empty() ? r.bottom : r.top + p.S(30);
  const int labelRight = std::max(x, labelLimit);
  int drawnRight = labelRight;
  if (!row.trailingText.empty()) {
    const int w = popover_internal::MeasureSmallText(p.b, row.trailingText);
    // Takes the trailing text's measured width plus a 4 unit gap from the label. With x at 26, a
    // limit of 200 and a text 30 wide, the label ends at 166 and the trailing text runs from 170
    // to 200. When there is too little room the label shrinks to nothing at x.
    drawnRight = std::max(x, labelRight - (w + p.S(4)));
  }
  p.Text(row.label, RECT{x, r.top, drawnRight, labelBottom}, kLine, textColor, kBody);
  if (!row.detail.empty()) {
    p.Text(row.detail, RECT{x, labelBottom - p.S(2), labelRight, r.bottom}, kLine,
           p.C(ui::kSecondaryText), kBody);
  }
  if (!row.trailingText.empty()) {
    p.Text(row.trailingText,
           RECT{drawnRight + p.S(4), r.top, std::max(labelLimit, drawnRight + p.S(4)), r.bottom},
           kRightTag, p.C(ui::kSecondaryText), kSmall, false);
  }
  if (hasField) {
    const bool inactive = row.disabled || row.inlineFieldDisabled;
    // Uses the index found above, because hoverPartIndex counts layout parts and the field need
    // not be the first of them.
    const bool hovered = HoveredAt(item, p.state, Part::kField, fieldIndex);
    PaintFieldBox(p, item.partRects[fieldIndex],
                  TextOr(p.state, row.inlineFieldId, row.inlineFieldText), inactive, hovered, true);
  }
}

void PaintOptionDetails(const Painter& p, const PopoverOptionDetails& details,
                        const PopoverPrimitiveLayoutItem& item) {
  // Lines are 12 units high and start 14 units apart, so the first covers 6 to 18 and the second
  // 20 to 32 below the item's top. The number of lines is not checked against the item's height
  // here; the clip set by PaintPopoverPrimitives cuts off what does not fit.
  RECT line{item.rect.left + p.S(26), item.rect.top + p.S(6), item.rect.right - p.S(6), 0};
  line.bottom = line.top + p.S(12);
  for (const std::string& text : details.lines) {
    p.Text(text, line, kLine, p.C(ui::kText), kBody);
    line.top += p.S(14);
    line.bottom += p.S(14);
  }
}

// Each part is drawn as what its kind and id name, so a cell the layout dropped for want of
// room never lends its text to the box of the part that followed it.
void PaintFieldRow(const Painter& p, const PopoverPrimitive& primitive, const PopoverFieldRow& row,
                   const PopoverPrimitiveLayoutItem& item) {
  const RECT& r = item.rect;
  // The row is captioned in one of two ways: a single label in a 70 unit column at the left, or a
  // caption above each cell. When cells have captions the left label is not drawn.
  const bool captions = popover_internal::FieldRowHasCellCaptions(row);
  const int indent = primitive.nestedUnderOptionId.empty() ? p.S(6) : p.S(26);
  if (!captions && !row.label.empty()) {
    p.Caption(row.label, RECT{r.left + indent, r.top, r.left + indent + p.S(70), r.bottom},
              p.C(ui::kSecondaryText), true);
  }
  // These flags let the action button and the checkbox be drawn once at most, even if the layout
  // holds several parts with the same kind and id.
  bool buttonDrawn = false;
  bool checkboxDrawn = false;
  for (size_t i = 0; i < item.partRects.size(); ++i) {
    const RECT& box = item.partRects[i];
    const Part part = PartAt(item, i);
    const std::string& partId = PartIdAt(item, i);
    if (part == Part::kField) {
      const auto cell = std::find_if(row.cells.begin(), row.cells.end(),
                                     [&](const PopoverFieldCell& c) { return c.id == partId; });
      if (cell == row.cells.end()) continue;
      const bool hovered = HoveredAt(item, p.state, Part::kField, i);
      // A lone cell without a label borrows the row's label, since the left column is not drawn in
      // caption mode. With several cells, an unlabelled one stays without a caption because the
      // row label would not belong to it alone.
      const std::string& caption =
          !cell->label.empty() ? cell->label : (row.cells.size() == 1 ? row.label : cell->label);
      if (captions && !caption.empty()) {
        // The caption fills the strip between the row's top, less 4 units, and the top of the
        // cell's box, so its height depends on where the layout put the box.
        p.Caption(caption, RECT{box.left, r.top + p.S(4), box.right, box.top},
                  p.C(ui::kSecondaryText), true);
      }
      PaintFieldBox(p, box, TextOr(p.state, cell->id, cell->text), cell->disabled, hovered, false);
    } else if (part == Part::kButton && row.hasActionButton && !buttonDrawn &&
               partId == row.actionButton.id) {
      buttonDrawn = true;
      const PopoverInlineButton& button = row.actionButton;
      PaintButton(p, box, button.label, button.style, HoveredAt(item, p.state, Part::kButton, i),
                  button.disabled, button.compact, false, 0, false);
    } else if (part == Part::kCheckbox && row.hasCheckbox && !checkboxDrawn &&
               partId == row.checkbox.id) {
      checkboxDrawn = true;
      PaintCheckboxInPart(p, box, row.checkbox, CheckboxChecked(p.state, row.checkbox),
                          HoveredAt(item, p.state, Part::kCheckbox, i));
    }
  }
}

void PaintControlGroup(const Painter& p, const PopoverPrimitive& primitive,
                       const PopoverControlGroup& group, const PopoverPrimitiveLayoutItem& item) {
  const RECT& r = item.rect;
  const bool nested = !primitive.nestedUnderOptionId.empty();
  const int leftInset = nested ? p.S(26) : p.S(6);
  const int topInset = nested ? p.S(2) : p.S(6);
  p.Caption(
      group.label,
      RECT{r.left + leftInset, r.top + topInset, r.right - p.S(6), r.top + topInset + p.S(12)},
      p.C(ui::kSecondaryText), true);
  // The two sets of presets store their choice under separate keys, yet act as one group: a choice
  // stored under either key switches off the defaults of the other set.
  const std::string primaryKey = popover_internal::ControlGroupPrimaryKey(group);
  const std::string secondaryKey = popover_internal::ControlGroupSecondaryKey(group);
  const bool hasPrimary = p.state.selectedChoices.count(primaryKey) > 0;
  const bool hasSecondary = p.state.selectedChoices.count(secondaryKey) > 0;
  const auto typed = p.state.textValues.find(group.fieldId);
  // Typing a value that differs from the field's own text turns off the default chips as long as
  // no choice is stored under either key. With a field text of 10 and no stored choice, typing 12
  // clears the default highlight, while typing 10 again brings it back. A disabled field never has
  // this effect.
  const bool typedDeselects = !group.fieldDisabled && !hasPrimary && !hasSecondary &&
                              typed != p.state.textValues.end() && typed->second != group.fieldText;
  for (size_t i = 0; i < item.partRects.size(); ++i) {
    const RECT& box = item.partRects[i];
    if (PartAt(item, i) == Part::kField) {
      const bool inactive = group.fieldDisabled;
      // A disabled field shows the group's own text and ignores anything stored from earlier
      // typing.
      const std::string& text =
          inactive ? group.fieldText : TextOr(p.state, group.fieldId, group.fieldText);
      PaintFieldBox(p, box, text, inactive, HoveredAt(item, p.state, Part::kField, i), true);
      continue;
    }
    const std::string& chipId = PartIdAt(item, i);
    const PopoverChip* chip = nullptr;
    const std::string* ownKey = &primaryKey;
    const std::string* otherKey = &secondaryKey;
    for (const PopoverChip& c : group.presets) {
      if (c.id == chipId) {
        chip = &c;
        break;
      }
    }
    // The secondary presets are searched only if the primary ones had no match, so an id present
    // in both belongs to the primary set. Swapping the pointers lets the selection test below
    // treat both sets alike.
    if (chip == nullptr) {
      for (const PopoverChip& c : group.secondaryPresets) {
        if (c.id == chipId) {
          chip = &c;
          std::swap(ownKey, otherKey);
          break;
        }
      }
    }
    // A part whose id matches no chip is skipped, so it leaves its box empty and does not borrow
    // another chip's label.
    if (chip == nullptr) continue;
    // The order of the tests sets the precedence: differing typed text first, then a choice under
    // the chip's own key, then a choice under the other key, and last the chip's default.
    bool selected = chip->selectedByDefault;
    if (typedDeselects) {
      selected = false;
    } else if (const auto it = p.state.selectedChoices.find(*ownKey);
               it != p.state.selectedChoices.end()) {
      selected = it->second == chip->id;
    } else if (p.state.selectedChoices.count(*otherKey) > 0) {
      selected = false;
    }
    PaintChip(p, box, chip->label, selected, HoveredAt(item, p.state, Part::kChip, i),
              chip->disabled, -1);
  }
}

void PaintChipRow(const Painter& p, const std::string& rowId, const std::string& selectionKey,
                  const std::vector<PopoverChip>& chips, const PopoverPrimitiveLayoutItem& item) {
  const std::string& key = popover_internal::ChipRowSelectionKey(rowId, selectionKey);
  const auto stored = p.state.selectedChoices.find(key);
  const bool hasStored = stored != p.state.selectedChoices.end();
  // Chips are paired with rectangles by position, not by id, so the layout must keep them in the
  // primitive's order. Chips beyond the last rectangle are not drawn.
  const size_t count = std::min(chips.size(), item.partRects.size());
  for (size_t i = 0; i < count; ++i) {
    const PopoverChip& chip = chips[i];
    const bool selected = hasStored ? stored->second == chip.id : chip.selectedByDefault;
    PaintChip(p, item.partRects[i], chip.label, selected, HoveredAt(item, p.state, Part::kChip, i),
              chip.disabled, -1);
  }
}

// Draws a toggle as a chip whose selected look means on. A stored value, including false,
// overrides the default.
void PaintToggle(const Painter& p, const PopoverToggleButton& toggle, const RECT& r, bool hovered) {
  const auto it = p.state.toggleValues.find(toggle.id);
  const bool on = it != p.state.toggleValues.end() ? it->second : toggle.onByDefault;
  PaintChip(p, r, popover_internal::ToggleDisplayText(toggle), on, hovered, toggle.disabled,
            toggle.iconId);
}

// Blends channel by channel with integer weights that add up to 100, so baseWeight must lie
// between 0 and 100. A base of 100 and an other of 200 at weight 78 give (7800 + 4400) / 100 =
// 122; fractions are dropped.
ui::ColorWord Mix(ui::ColorWord base, ui::ColorWord other, int baseWeight) {
  const int otherWeight = 100 - baseWeight;
  return ui::MakeColor((ui::RedOf(base) * baseWeight + ui::RedOf(other) * otherWeight) / 100,
                       (ui::GreenOf(base) * baseWeight + ui::GreenOf(other) * otherWeight) / 100,
                       (ui::BlueOf(base) * baseWeight + ui::BlueOf(other) * otherWeight) / 100);
}

void PaintStatusBadge(const Painter& p, const PopoverStatusBadge& badge, const RECT& r) {
  // Tone 1 alone selects the warm colours; other values fall through to a surface tinted with the
  // selection colour.
  const bool warm = badge.tone == 1;
  const ui::ColorWord fill = warm ? Mix(p.C(ui::kSurface), ui::MakeColor(0xD2, 0xA4, 0x4C), 78)
                                  : Mix(p.C(ui::kSurface), p.C(ui::kSelectionOutline), 82);
  p.b.FillRoundedRect(r, fill, p.S(4));
  p.b.DrawRoundedRectOutline(r, p.C(ui::kSeam), fill, p.S(4), p.S(1));
  const ui::ColorWord textColor =
      warm ? Mix(p.C(ui::kText), ui::MakeColor(240, 194, 110), 65) : p.C(ui::kText);
  p.Text(badge.text,
         RECT{r.left + p.S(7), r.top, std::max(r.left + p.S(7), r.right - p.S(7)),
              std::max(r.top, r.bottom)},
         kCentredLine, textColor, kBody);
}

void PaintStatusRow(const Painter& p, const PopoverStatusRow& row, const RECT& r) {
  // Label, value and badge text are joined into one string, so they share one colour and one
  // ellipsis. An empty label drops the colon too, and the badge appears here as plain words
  // without a filled shape.
  std::string shown = row.label.empty() ? row.value : row.label + ": " + row.value;
  if (row.hasBadge && !row.badge.text.empty()) shown += " " + row.badge.text;
  RECT t{r.left + p.S(10), r.top, std::max(r.left + p.S(10), r.right - p.S(10)),
         std::max(r.top, r.bottom)};
  if (!row.detail.empty()) {
    // The detail is placed first and keeps its measured width; the main text gets what is left.
    // With text bounds of 10 to 190 and a detail 50 wide, the detail starts at 140 and the main
    // text ends at 136. A detail wider than the row leaves the main text no width.
    const int w = popover_internal::MeasureBodyText(p.b, row.detail);
    const int detailLeft = std::max(t.left, t.right - w);
    p.Text(row.detail, RECT{detailLeft, t.top, t.right, t.bottom}, kRightLine,
           p.C(ui::kSecondaryText), kBody);
    t.right = std::max<int>(t.left, detailLeft - p.S(4));
  }
  p.Text(shown, t, kLine, p.C(ui::kText), kBody);
}

void PaintInsetList(const Painter& p, const PopoverInsetList& list,
                    const PopoverPrimitiveLayoutItem& item) {
  const RECT x = InsetBox(item.rect, p.S(6));
  p.b.FillRectSolid(x, p.C(ui::kSurface));
  const auto rows = popover_internal::VisibleInsetListRows(list, p.state);
  const int maxOffset = StoredMaxOffset(p.state, list.id);
  // This is the viewport for the rows. With a filter it starts 24 units lower, and its bottom is
  // pushed down if needed so that the height cannot turn negative.
  RECT w = x;
  if (list.hasFilter) {
    w.top += p.S(24);
    w.bottom = std::max(w.bottom, w.top);
  }
  const int rowHeight = p.S(28);
  const int offset = SnappedOffset(p.state, list.id, rowHeight);
  // The content is at least the viewport plus the scroll range, which keeps the thumb size in step
  // with the recorded maximum. A viewport of 140 with a maximum of 84 and 8 rows of 28 gives 224
  // both ways, so 140 / 224 = 0.625 is visible.
  const int contentHeight =
      std::max(maxOffset + Height(w), rowHeight * static_cast<int>(rows.size()));
  const auto selected = p.state.selectedChoices.find(list.id);
  const bool clearHovered = HoveredOn(item, p.state, Part::kFilterClear);
  std::vector<RECT> drawnRows;
  for (size_t i = 0; i < item.partRects.size(); ++i) {
    const RECT& part = item.partRects[i];
    const Part kind = PartAt(item, i);
    // The clear mark is drawn together with the filter field, where it is known whether there is
    // any text to clear. Its own part serves only for hover here.
    if (kind == Part::kFilterClear) continue;
    if (kind == Part::kFilterField) {
      p.b.FillRectSolid(part, p.C(ui::kWindowBackground));
      p.b.DrawRectOutline(part, p.C(ui::kSeam), p.S(1));
      const std::string& filter = popover_internal::InsetListFilterText(list, p.state);
      RECT text = p.FieldTextRect(part);
      if (!filter.empty()) {
        // Leaves the last 24 units to the clear mark so that long filter text ends before it.
        text.right -= p.S(24);
        p.Text(filter, text, kLine, p.C(ui::kText), kBody);
        const RECT clear{std::max(part.left, part.right - p.S(24)), part.top, part.right,
                         part.bottom};
        if (clearHovered) p.Wash(clear);
        p.Text("x", clear, kCentredGlyph, p.C(clearHovered ? ui::kText : ui::kSecondaryText), kBody,
               false);
      } else {
        p.Text(list.filterPlaceholder, text, kLine, p.C(ui::kSecondaryText), kBody);
      }
      continue;
    }
    const std::string& rowId = PartIdAt(item, i);
    // The rows are the filtered set, held as pointers to the list's rows. A part whose row the
    // filter has removed finds no match and is skipped, so a layout older than the filter text
    // cannot show a wrong label.
    const auto found = std::find_if(
        rows.begin(), rows.end(), [&](const PopoverInsetListRow* row) { return row->id == rowId; });
    if (found == rows.end()) continue;
    const PopoverInsetListRow& row = **found;
    const bool isSelected = selected != p.state.selectedChoices.end() ? selected->second == row.id
                                                                      : row.selectedByDefault;
    // Keeps rows that are partly scrolled out from painting over the filter field. The scope ends
    // with each iteration, so a filter part handled later in the loop is not clipped by it.
    ui::DrawingClipScope clip(p.b, w);
    if (isSelected) p.b.FillRectSolid(part, p.C(ui::kRaisedSurface));
    if (HoveredAt(item, p.state, Part::kListRow, i) && !row.disabled) p.Wash(part);
    p.Text(row.label,
           RECT{part.left + p.S(10), part.top, std::max(part.left + p.S(10), part.right - p.S(10)),
                std::max(part.top, part.bottom)},
           kLine, p.C(row.disabled ? ui::kSecondaryText : ui::kText), kBody);
    drawnRows.push_back(part);
  }
  for (const RECT& part : drawnRows) {
    // The row clip is closed by now, so this test takes its place. With a viewport from 30 to 100,
    // a row ending at 100 gets no seam, because the box outline already closes the list there, and
    // a row ending at 31 or less has scrolled out at the top.
    if (w.top < part.bottom - 1 && part.bottom < w.bottom) {
      ui::DrawSeam(p.b, part, ui::SurfaceEdge::kBottom, p.colors, ui::SeamKind::kPlain, 1);
    }
  }
  // A maximum of zero means there is nothing to scroll; the test also protects the division by
  // maxOffset.
  if (maxOffset > 0) {
    const double visible = contentHeight < 1 ? 1.0 : static_cast<double>(Height(w)) / contentHeight;
    PaintItemScrollbar(p, w, visible, static_cast<double>(offset) / maxOffset);
  }
  // Drawn last so that row fills and washes running to the edge do not cover the outline.
  p.b.DrawRectOutline(x, p.C(ui::kSeam), p.S(1));
}

void PaintPreviewLine(const Painter& p, const PopoverPreviewLine& line,
                      const PopoverPrimitiveLayoutItem& item) {
  RECT t = item.rect;
  if (line.indented || item.nested) {
    t.left += p.S(26);
    t.right -= p.S(6);
  } else {
    t.left += p.S(10);
    t.right -= p.S(10);
  }
  // A boxed line applies its inset twice: first to place the box within the item, then to keep the
  // text 10 units away from the box's sides.
  if (line.boxed) {
    p.b.FillRectSolid(t, p.C(ui::kSurface));
    p.b.DrawRectOutline(t, p.C(ui::kSeam), p.S(1));
    t.left += p.S(10);
    t.right = std::max(t.left, t.right - p.S(10));
    t.bottom = std::max(t.top, t.bottom);
  }
  // A provider takes precedence over the fixed text and runs each time the line is painted, so it
  // should be quick.
  if (line.textProvider) {
    // A copy, so a provider that reaches back into its popover cannot pull itself away.
    const PopoverTextProvider provider = line.textProvider;
    p.Text(provider(p.state), t, kLine, p.C(ui::kSecondaryText), kBody);
  } else {
    p.Text(line.text, t, kLine, p.C(ui::kSecondaryText), kBody);
  }
}

void PaintNotesArea(const Painter& p, const PopoverNotesTextArea& notes,
                    const PopoverPrimitiveLayoutItem& item) {
  const RECT x = InsetBox(item.rect, p.S(6));
  p.b.FillRectSolid(x, p.C(ui::kWindowBackground));
  p.b.DrawRectOutline(x, p.C(ui::kSeam), p.S(1));
  // Empty text, whether stored or by default, shows the placeholder. The secondary colour chosen
  // further down marks it as such, and read-only notes use the same colour.
  const std::string& text = TextOr(p.state, notes.id, notes.text);
  const std::string& shown = text.empty() ? notes.placeholder : text;
  const int maxOffset = StoredMaxOffset(p.state, notes.id);
  const int bar = ScalePxAtLeast1(8, p.dpi);
  RECT t{};
  t.left = x.left + p.S(6);
  t.right = std::max(t.left, x.right - p.S(6));
  // Room for the scrollbar has to be taken off before the text is measured, because a narrower
  // column wraps into more lines and changes the height.
  if (maxOffset > 0) t.right = std::max(t.left, t.right - p.S(4) - bar);
  t.top = x.top + p.S(4);
  t.bottom = std::max(t.top, x.bottom - p.S(4));
  // Measured with the same flags, font role and width as the drawing below; if they differed, the
  // wrapping and so the height would not match what is shown.
  int h = p.b.MeasureTextHeightUtf8(shown.c_str(), t.right - t.left, kWrapped, kBody);
  // Guarantees at least one line of 16 units, and never less than one pixel. Text taller than the
  // viewport gets 4 more units so that its last line does not end flush with the edge.
  h = std::max({h, p.S(16), 1});
  if (Height(t) < h) h += p.S(4);
  const int content = std::max(h, Height(t) + maxOffset);
  int step = ScalePxAtLeast1(16, p.dpi);
  // A stored step below 1 is ignored in favour of the default, so snapping always works with a
  // positive step.
  if (const auto it = p.state.scrollSteps.find(notes.id);
      it != p.state.scrollSteps.end() && it->second >= 1) {
    step = it->second;
  }
  const int offset = SnappedOffset(p.state, notes.id, step);
  {
    // The braces end the clip before the scrollbar is drawn. The bar lies to the right of the text
    // rectangle and would otherwise be cut away.
    ui::DrawingClipScope clip(p.b, t);
    p.Text(shown,
           RECT{t.left, t.top - offset, t.right, t.top + std::max(content, Height(t)) - offset},
           kWrapped, p.C(notes.readOnly || text.empty() ? ui::kSecondaryText : ui::kText), kBody,
           false);
  }
  if (maxOffset > 0) {
    const double visible = content < 1 ? 1.0 : static_cast<double>(Height(t)) / content;
    PaintItemScrollbar(p, x, visible, static_cast<double>(offset) / maxOffset);
  }
}

void PaintSwatchGrid(const Painter& p, const PopoverSwatchGrid& grid,
                     const PopoverPrimitiveLayoutItem& item) {
  // Without a selection key the grid's own id is used, so grids that share a key also share one
  // choice.
  const std::string& key = grid.selectionKey.empty() ? grid.id : grid.selectionKey;
  const size_t count = std::min(grid.swatches.size(), item.partRects.size());
  for (size_t i = 0; i < count; ++i) {
    const PopoverSwatch& swatch = grid.swatches[i];
    const RECT& box = item.partRects[i];
    const bool selected = ChoiceSelected(p.state, key, swatch.id, swatch.selectedByDefault);
    const bool hovered = HoveredAt(item, p.state, Part::kSwatch, i);
    // The stored number is used as a colour word directly, with no change of channel order.
    const ui::ColorWord fill = static_cast<ui::ColorWord>(swatch.color);
    p.b.FillRoundedRect(box, fill, p.S(4));
    // Selection outranks hover, so pointing at the selected swatch does not change its outline.
    // Both are twice as thick as the normal one, leaving colour to tell them apart.
    if (selected) {
      p.b.DrawRoundedRectOutline(box, p.C(ui::kSelectionOutline), fill, p.S(4), 2 * p.S(1));
    } else if (hovered) {
      p.b.DrawRoundedRectOutline(box, p.C(ui::kHoverOutline), fill, p.S(4), 2 * p.S(1));
    } else {
      p.b.DrawRoundedRectOutline(box, p.C(ui::kStrongSeam), fill, p.S(4), p.S(1));
    }
  }
}

void PaintActionFooter(const Painter& p, const PopoverActionFooter& footer,
                       const PopoverPrimitiveLayoutItem& item) {
  const RECT& r = item.rect;
  p.b.FillRectSolid(r, p.C(ui::kRaisedSurface));
  if (!item.noTopSeam) {
    // The seam lies in the one-pixel strip just above the footer, not inside it. It is visible
    // only because PaintPopoverPrimitives raises the clip by the same pixel under the same
    // noTopSeam condition; the two must be changed together.
    ui::DrawSeam(p.b, RECT{r.left, r.top - 1, r.right, r.top}, ui::SurfaceEdge::kBottom, p.colors,
                 ui::SeamKind::kStrong, 1);
  }
  for (size_t i = 0; i < item.partRects.size(); ++i) {
    const Part kind = PartAt(item, i);
    // The two halves of the split button are left for later, as they are painted by a single call
    // that needs both rectangles.
    if (kind == Part::kSplitMain || kind == Part::kSplitMenu) continue;
    const std::string& partId = PartIdAt(item, i);
    const auto button = std::find_if(footer.buttons.begin(), footer.buttons.end(),
                                     [&](const PopoverFooterButton& b) { return b.id == partId; });
    if (button == footer.buttons.end()) continue;
    // Whether a footer button is disabled is worked out from the button and the current state
    // together, so the button's own fields are not enough to tell.
    const bool disabled = popover_internal::FooterButtonDisabled(*button, p.state);
    PaintButton(p, item.partRects[i], button->label, button->style,
                HoveredAt(item, p.state, Part::kButton, i), disabled, button->compact,
                button->accentBar, button->accentColor, true);
  }
  if (!footer.hasSplitButton || item.partRects.empty()) return;
  const RECT* main = nullptr;
  const RECT* menu = nullptr;
  for (size_t i = 0; i < item.partRects.size(); ++i) {
    if (PartAt(item, i) == Part::kSplitMain) main = &item.partRects[i];
    if (PartAt(item, i) == Part::kSplitMenu) menu = &item.partRects[i];
  }
  // If either half is missing or has no width, the whole split button is left out, since the
  // rectangle joined from both would be wrong.
  if (main == nullptr || menu == nullptr || main->left >= main->right ||
      menu->left >= menu->right) {
    return;
  }
  PrimitiveSplitButtonSpec look{};
  look.label = footer.splitButtonLabel.c_str();
  look.secondaryText = "";
  look.disabled = footer.splitButtonDisabled;
  look.mainHovered = HoveredOn(item, p.state, Part::kSplitMain);
  look.dropHovered = HoveredOn(item, p.state, Part::kSplitMenu);
  look.accentBar = true;
  look.framed = true;
  // The joined rectangle takes its left and top from the main half and its right and bottom from
  // the menu half, so the layout must place the menu to the right on the same line.
  PaintPrimitiveSplitButton(p.b, RECT{main->left, main->top, menu->right, menu->bottom}, look,
                            p.dpi, nullptr, nullptr);
}

void PaintInlineSettingsRow(const Painter& p, const PopoverInlineSettingsRow& row,
                            const PopoverPrimitiveLayoutItem& item) {
  const RECT& r = item.rect;
  // With the button at the trailing edge the row looks like ordinary body text: no fill, no seam,
  // and the label as written. Otherwise it is styled as a small caption on a raised band.
  const bool plain = row.buttonAtTrailingEdge;
  if (!plain) {
    p.b.FillRectSolid(r, p.C(ui::kRaisedSurface));
    BottomSeam(p, item);
  }
  RECT label{r.left + p.S(10), r.top, std::max(r.left + p.S(10), r.right - p.S(10)),
             std::max(r.top, r.bottom)};
  for (size_t i = 0; i < item.partRects.size(); ++i) {
    if (PartAt(item, i) == Part::kButton) {
      // The label ends 4 units before the first button in the part list. Checkbox parts do not
      // shorten it.
      label.right = std::min(label.right, item.partRects[i].left - p.S(4));
      break;
    }
  }
  if (plain) {
    p.Text(row.label, label, kLine, p.C(ui::kText), kBody);
  } else {
    p.Text(ui::MakeCaptionTextUtf8(row.label.c_str()), label, kLine, p.C(ui::kSecondaryText),
           kSmall);
  }
  for (size_t i = 0; i < item.partRects.size(); ++i) {
    const RECT& part = item.partRects[i];
    const Part kind = PartAt(item, i);
    if (kind == Part::kButton) {
      const bool hovered = HoveredAt(item, p.state, Part::kButton, i);
      const bool disabled = row.button.disabled;
      std::string text = row.button.label;
      // The menu mark is added to a local copy of the label, so it takes the text's colour and is
      // counted when the text is fitted.
      if (row.buttonShowsMenuArrow) text += " \xE2\x96\xBE";
      // A link button has no fill or outline of its own; hover shows through the wash and the text
      // colour. The framed form signals hover with its outline, which also changes while disabled,
      // though the wash does not.
      if (row.buttonAsLink) {
        if (hovered && !disabled) p.Wash(part);
        p.Text(text, part, kCentredLine,
               p.C(disabled  ? ui::kSecondaryText
                   : hovered ? ui::kHoverOutline
                             : ui::kText),
               kBody);
      } else {
        p.b.FillRectSolid(part, p.C(ui::kWindowBackground));
        if (hovered && !disabled) p.Wash(part);
        p.Outline(part, hovered ? ui::kHoverOutline : ui::kStrongSeam);
        p.Text(text, p.FieldTextRect(part), kCentredLine,
               p.C(disabled ? ui::kSecondaryText : ui::kText), kBody);
      }
    } else if (kind == Part::kCheckbox && row.hasCheckbox) {
      PaintCheckboxInPart(p, part, row.checkbox, CheckboxChecked(p.state, row.checkbox),
                          HoveredAt(item, p.state, Part::kCheckbox, i));
    }
  }
}

void PaintPrimitiveBlock(const Painter& p, const PopoverPrimitive& primitive,
                         const PopoverPrimitiveLayoutItem& item) {
  const RECT& r = item.rect;
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        // The tests run at compile time, so each branch may use members that only its own type
        // has. A type without a branch draws nothing and causes no error, so a new primitive type
        // needs a branch here.
        if constexpr (std::is_same_v<T, PopoverSectionHeader>) {
          PaintSectionHeader(p, value, item);
        } else if constexpr (std::is_same_v<T, PopoverOptionRow>) {
          PaintOptionRow(p, value, item);
        } else if constexpr (std::is_same_v<T, PopoverOptionDetails>) {
          PaintOptionDetails(p, value, item);
        } else if constexpr (std::is_same_v<T, PopoverFieldRow>) {
          PaintFieldRow(p, primitive, value, item);
        } else if constexpr (std::is_same_v<T, PopoverControlGroup>) {
          PaintControlGroup(p, primitive, value, item);
        } else if constexpr (std::is_same_v<T, PopoverPresetChipRow> ||
                             std::is_same_v<T, PopoverTokenChipRow>) {
          PaintChipRow(p, value.id, value.selectionKey, value.chips, item);
        } else if constexpr (std::is_same_v<T, PopoverToggleButton>) {
          // A single toggle fills its item and needs no part index. In a toggle row the buttons
          // share one item id, so the index tells which one is hovered.
          PaintToggle(p, value, r, HoveredOn(item, p.state, Part::kToggle));
        } else if constexpr (std::is_same_v<T, PopoverToggleRow>) {
          const size_t count = std::min(value.buttons.size(), item.partRects.size());
          for (size_t i = 0; i < count; ++i) {
            PaintToggle(p, value.buttons[i], item.partRects[i],
                        HoveredAt(item, p.state, Part::kToggle, i));
          }
        } else if constexpr (std::is_same_v<T, PopoverStatusBadge>) {
          PaintStatusBadge(p, value, r);
        } else if constexpr (std::is_same_v<T, PopoverStatusRow>) {
          PaintStatusRow(p, value, r);
        } else if constexpr (std::is_same_v<T, PopoverInsetList>) {
          PaintInsetList(p, value, item);
        } else if constexpr (std::is_same_v<T, PopoverPreviewLine>) {
          PaintPreviewLine(p, value, item);
        } else if constexpr (std::is_same_v<T, PopoverNotesTextArea>) {
          PaintNotesArea(p, value, item);
        } else if constexpr (std::is_same_v<T, PopoverSwatchGrid>) {
          PaintSwatchGrid(p, value, item);
        } else if constexpr (std::is_same_v<T, PopoverActionFooter>) {
          PaintActionFooter(p, value, item);
        } else if constexpr (std::is_same_v<T, PopoverCheckbox>) {
          // Without a part rectangle the checkbox uses the whole item. Hovering the item's body
          // counts as well, so the highlight does not depend on which of the two kinds the hover
          // reports.
          const RECT box = item.partRects.empty() ? r : item.partRects.front();
          PaintCheckboxInPart(
              p, box, value, CheckboxChecked(p.state, value),
              HoveredOn(item, p.state, Part::kCheckbox) || HoveredOn(item, p.state, Part::kBody));
        } else if constexpr (std::is_same_v<T, PopoverInlineButton>) {
          PaintButton(p, r, value.label, value.style, HoveredOn(item, p.state, Part::kButton),
                      value.disabled, value.compact, false, 0, false);
        } else if constexpr (std::is_same_v<T, PopoverInlineSettingsRow>) {
          PaintInlineSettingsRow(p, value, item);
        }
      },
      primitive.value);
}

}  // namespace

// Layout items and primitives are walked in step, so the layout must keep the primitives' order.
// With primitives A, B, C and items A, C, the search passes over B and pairs C correctly. Items in
// the order C, A would draw C, then run to the end looking for A.
void PaintPopoverPrimitives(ui::IDrawingBackend& backend,
                            const std::vector<PopoverPrimitive>& primitives,
                            const PopoverPrimitiveLayout& layout,
                            const PopoverPrimitiveState& state, int dpi) {
  if (layout.items.empty()) return;
  const Painter painter{backend, state, ui::ThemeManager::Get().colors, dpi};
  size_t position = 0;
  for (const PopoverPrimitiveLayoutItem& item : layout.items) {
    while (position < primitives.size() && PopoverPrimitiveIdOf(primitives[position]) != item.id) {
      ++position;
    }
    // An item without a matching primitive ends the pass, because the search has used up the list
    // and later items could not be matched either.
    if (position >= primitives.size()) return;
    RECT clip = item.clipRect;
    // Makes room for the seam that the footer draws one pixel above its own rectangle.
    if (item.kind == Kind::kActionFooter && !item.noTopSeam) clip.top -= 1;
    ui::DrawingClipScope scope(backend, clip);
    // The nested background goes under the block, and it is needed because several painters, such
    // as the one for option rows, do not fill their own rectangle.
    if (item.nested) backend.FillRectSolid(item.rect, painter.C(ui::kRaisedSurface));
    PaintPrimitiveBlock(painter, primitives[position], item);
  }
}

}  // namespace vlt3

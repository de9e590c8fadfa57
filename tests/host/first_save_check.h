// Compares a project file with the host's first save of it, field by field: the save may differ
// from the file only in what the host models (and may have changed, or made where it was
// missing); every other field must be written back as it was read.
#pragma once

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/project_file.h"
#include "host/rpp_document.h"

namespace vlt3::test {

namespace first_save {

using Fields = std::vector<std::string>;

struct Item {
  size_t index = 0;  // into the scan's lines
  Fields fields;     // the line's fields, unquoted
};

inline std::string Shown(const host::RppScanResult& scan, const Item& item) {
  return "line " + std::to_string(scan.lines[item.index].sourceLine) + " '" +
         std::string(scan.lines[item.index].text.substr(0, 80)) + "'";
}

// The fields the host does not model, by position; a position missing from the line is left out,
// so that a modelled field the host adds or drops does not count.
inline std::vector<std::pair<size_t, std::string>> Unmodelled(const Fields& fields,
                                                              const std::set<size_t>& modelled) {
  std::vector<std::pair<size_t, std::string>> kept;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!modelled.count(i)) kept.emplace_back(i, fields[i]);
  }
  return kept;
}

// The first token and the ones the host models, for each kind of line it rewrites.
inline std::set<size_t> ModelledFields(const Fields& fields, bool regionEnd) {
  const std::string& head = fields.empty() ? std::string() : fields[0];
  if (head == "MARKER") {
    if (regionEnd) return {0, 1, 2, 3, 4};
    return {0, 1, 2, 3, 4, 5, 7, 8, 10};
  }
  if (head == "CURSOR" || head == "PROJOFFS") return {0, 1};
  if (head == "SELECTION" || head == "SELECTION2") return {0, 1, 2};
  if (head == "TIMEMODE") return {0, 2, 4, 5};
  if (head == "NAME" || head == "SEL" || head == "TRACKID") return {0, 1};
  if (head == "<TRACK") return {0, 1};
  return {0};
}

// Where a field the save made holds the value REAPER writes when there is none: such a field
// may appear in the save where the file had none, as room before a modelled field.
inline bool IsFillerOf(const Fields& fields, size_t index, const std::string& value) {
  if (fields.empty()) return false;
  if (fields[0] == "MARKER") return (index == 6 && value == "1") || (index == 9 && value == "0");
  if (fields[0] == "TIMEMODE") return (index == 1 && value == "1") || (index == 3 && value == "-1");
  return false;
}

// A line the host rewrites (rewritten) keeps the fields it does not model; any other line keeps
// every field.
inline std::string CompareLine(const host::RppScanResult& before, const Item& a,
                               const host::RppScanResult& after, const Item& b, bool regionEnd,
                               bool rewritten) {
  if (a.fields.empty() || b.fields.empty() || a.fields[0] != b.fields[0]) {
    return Shown(before, a) + " became " + Shown(after, b);
  }
  const std::string& head = a.fields[0];
  if (!rewritten) {
    if (a.fields != b.fields) return Shown(before, a) + " became " + Shown(after, b);
    return {};
  }
  if (head == "RULERLANE") {
    // Fields from the seventh on are kept, but for a GUID in the eighth; the save writes a
    // filler seventh field where there was none.
    auto extras = [](const Fields& f) {
      Fields out;
      for (size_t i = 6; i < f.size(); ++i) {
        GUID guid{};
        if (i == 7 && host::TryParseGuid(f[i], &guid)) continue;
        out.push_back(f[i]);
      }
      return out;
    };
    Fields was = extras(a.fields);
    Fields now = extras(b.fields);
    if (was.empty() && now == Fields{"0"}) now.clear();
    if (was != now) return "the extra fields of " + Shown(before, a) + " became " + Shown(after, b);
    return {};
  }
  std::set<size_t> modelled = ModelledFields(a.fields, regionEnd);
  if (head == "<TRACK") {
    GUID guid{};
    if (a.fields.size() > 1 && !host::TryParseGuid(a.fields[1], &guid) && b.fields.size() > 1 &&
        host::TryParseGuid(b.fields[1], &guid)) {
      // The GUID the save adds comes before the fields the line had.
      Fields shifted = a.fields;
      shifted.insert(shifted.begin() + 1, b.fields.size() > 1 ? b.fields[1] : "");
      return CompareLine(before, Item{a.index, shifted}, after, b, false, true);
    }
  }
  const auto was = Unmodelled(a.fields, modelled);
  auto now = Unmodelled(b.fields, modelled);
  now.erase(std::remove_if(now.begin(), now.end(),
                           [&](const std::pair<size_t, std::string>& field) {
                             return field.first >= a.fields.size() &&
                                    IsFillerOf(b.fields, field.first, field.second);
                           }),
            now.end());
  if (was != now)
    return "an unmodelled field of " + Shown(before, a) + " became " + Shown(after, b);
  return {};
}

// The lines of a block, by kind: each kind in its own order, as the save keeps it.
struct Kinds {
  std::vector<Item> markers;  // region end lines follow their start lines
  std::vector<bool> regionEnds;
  std::vector<Item> lanes;
  std::vector<Item> tracks;
  std::vector<Item> others;
};

inline Fields FieldsOf(std::string_view line) { return host::TokenizeRppLine(line); }

inline Kinds SortRoot(const host::RppScanResult& scan) {
  Kinds kinds;
  // Markers go in the host's order: by position, a region's end line with its start.
  struct Record {
    double start = 0;
    std::vector<Item> lines;
  };
  std::vector<Record> records;
  bool openRegion = false;
  for (size_t i = 1; i < scan.lines.size(); i = scan.lines[i].end) {
    const host::RppLine& line = scan.lines[i];
    Item item{i, FieldsOf(line.text)};
    const std::string head = line.isBlock ? host::RppBlockTag(host::MakeRppNode(scan.lines, i))
                                          : (item.fields.empty() ? "" : item.fields[0]);
    if (line.isBlock && head == "EXTSTATE") continue;  // the host's own model of ext-state
    if (!line.isBlock && head == "MARKER") {
      if (openRegion) {
        records.back().lines.push_back(std::move(item));
        openRegion = false;
        continue;
      }
      int flags = 0;
      Record record;
      if (item.fields.size() > 2) host::TryParseRppDouble(item.fields[2], &record.start);
      if (item.fields.size() > 4) host::TryParseRppInt(item.fields[4], &flags);
      openRegion = (flags & 1) != 0;
      record.lines.push_back(std::move(item));
      records.push_back(std::move(record));
    } else if (!line.isBlock && head == "RULERLANE") {
      kinds.lanes.push_back(std::move(item));
    } else if (line.isBlock && head == "TRACK") {
      kinds.tracks.push_back(std::move(item));
    } else {
      kinds.others.push_back(std::move(item));
    }
  }
  std::stable_sort(records.begin(), records.end(),
                   [](const Record& a, const Record& b) { return a.start < b.start; });
  for (Record& record : records) {
    for (size_t i = 0; i < record.lines.size(); ++i) {
      kinds.markers.push_back(std::move(record.lines[i]));
      kinds.regionEnds.push_back(i == 1);
    }
  }
  return kinds;
}

inline std::string CompareBlock(const host::RppScanResult& before, size_t a,
                                const host::RppScanResult& after, size_t b, bool rootTrack);

// Two lists of lines that must pair up one to one; `rewritten` says whether the host rewrites
// them (the project block's lines and a track's own).
inline std::string CompareItems(const host::RppScanResult& before, const std::vector<Item>& a,
                                const host::RppScanResult& after, const std::vector<Item>& b,
                                const char* what, bool rewritten,
                                const std::vector<bool>* regionEnds = nullptr) {
  if (a.size() != b.size()) {
    return std::string(what) + ": " + std::to_string(a.size()) + " line(s) became " +
           std::to_string(b.size());
  }
  for (size_t i = 0; i < a.size(); ++i) {
    const bool block = before.lines[a[i].index].isBlock;
    if (block != after.lines[b[i].index].isBlock) {
      return Shown(before, a[i]) + " became " + Shown(after, b[i]);
    }
    std::string difference =
        block ? CompareBlock(before, a[i].index, after, b[i].index,
                             rewritten && !a[i].fields.empty() && a[i].fields[0] == "<TRACK")
              : CompareLine(before, a[i], after, b[i], regionEnds && (*regionEnds)[i], rewritten);
    if (!difference.empty()) return difference;
  }
  return {};
}

// A block other than the project's: its line and every line in it as they were, but for a
// project track's own line and its NAME, SEL and TRACKID lines, which the save rewrites, and adds
// where they are missing.
inline std::string CompareBlock(const host::RppScanResult& before, size_t a,
                                const host::RppScanResult& after, size_t b, bool rootTrack) {
  Item headA{a, FieldsOf(before.lines[a].text)};
  Item headB{b, FieldsOf(after.lines[b].text)};
  std::string difference = CompareLine(before, headA, after, headB, false, rootTrack);
  if (!difference.empty()) return difference;
  const bool track = rootTrack;
  auto children = [&](const host::RppScanResult& scan, size_t block, std::set<std::string>* heads) {
    std::vector<Item> items;
    for (size_t i = block + 1; i < scan.lines[block].end; i = scan.lines[i].end) {
      Item item{i, FieldsOf(scan.lines[i].text)};
      if (!scan.lines[i].isBlock && heads && !item.fields.empty()) heads->insert(item.fields[0]);
      items.push_back(std::move(item));
    }
    return items;
  };
  std::set<std::string> headsA;
  std::vector<Item> itemsA = children(before, a, &headsA);
  std::vector<Item> itemsB = children(after, b, nullptr);
  if (track) {
    itemsB.erase(std::remove_if(itemsB.begin(), itemsB.end(),
                                [&](const Item& item) {
                                  return !after.lines[item.index].isBlock && !item.fields.empty() &&
                                         (item.fields[0] == "NAME" || item.fields[0] == "SEL" ||
                                          item.fields[0] == "TRACKID") &&
                                         !headsA.count(item.fields[0]);
                                }),
                 itemsB.end());
  }
  if (!track) return CompareItems(before, itemsA, after, itemsB, "a block", false);
  // A track's own lines are rewritten; the blocks in it are not.
  if (itemsA.size() != itemsB.size())
    return CompareItems(before, itemsA, after, itemsB, "a track", false);
  for (size_t i = 0; i < itemsA.size(); ++i) {
    const bool block = before.lines[itemsA[i].index].isBlock;
    if (block != after.lines[itemsB[i].index].isBlock) {
      return Shown(before, itemsA[i]) + " became " + Shown(after, itemsB[i]);
    }
    // A TRACKID naming another GUID than the track line's is not the host's to write.
    GUID own{}, named{};
    const Fields& fields = itemsA[i].fields;
    const bool foreignId = fields.size() > 1 && fields[0] == "TRACKID" && headA.fields.size() > 1 &&
                           host::TryParseGuid(headA.fields[1], &own) &&
                           host::TryParseGuid(fields[1], &named) &&
                           host::FormatGuid(own) != host::FormatGuid(named);
    difference = block ? CompareBlock(before, itemsA[i].index, after, itemsB[i].index, false)
                       : CompareLine(before, itemsA[i], after, itemsB[i], false, !foreignId);
    if (!difference.empty()) return difference;
  }
  return {};
}

}  // namespace first_save

// Empty when the save kept every field the host does not model; else the first difference.
inline std::string FirstSaveDifference(std::string_view original, std::string_view saved) {
  using namespace first_save;
  const host::RppScanResult before = host::ScanRpp(original);
  const host::RppScanResult after = host::ScanRpp(saved);
  if (!before.ok || !after.ok) return "a file does not scan: " + before.error + after.error;
  std::string difference = CompareLine(before, Item{0, FieldsOf(before.lines[0].text)}, after,
                                       Item{0, FieldsOf(after.lines[0].text)}, false, false);
  if (!difference.empty()) return difference;
  const Kinds a = SortRoot(before);
  const Kinds b = SortRoot(after);
  // Files from before ruler lanes get the host's default lanes.
  if (!a.lanes.empty()) {
    difference = CompareItems(before, a.lanes, after, b.lanes, "RULERLANE", true);
  }
  if (difference.empty()) {
    difference = CompareItems(before, a.markers, after, b.markers, "MARKER", true, &a.regionEnds);
  }
  if (difference.empty()) {
    difference = CompareItems(before, a.tracks, after, b.tracks, "TRACK", true);
  }
  if (difference.empty()) {
    difference = CompareItems(before, a.others, after, b.others, "the project's other lines", true);
  }
  return difference;
}

}  // namespace vlt3::test

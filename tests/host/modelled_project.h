// Everything the host models of a project as one text, so that two reads of a project can be
// compared whole: what a save writes must read back to the same text.
#pragma once

#include <string>

#include "host/project_file.h"

namespace vlt3::test {

inline std::string DescribeModelledProject(const host::HostProject& p,
                                           const host::ExtStateMap& extState) {
  using host::FormatGuid;
  using host::FormatRppNumber;
  auto number = [](double value) { return FormatRppNumber(value) + " "; };
  auto whole = [](long long value) { return std::to_string(value) + " "; };
  // Names are written with their length, so any byte in them stays unambiguous.
  auto text = [](const std::string& value) {
    return std::to_string(value.size()) + ":" + value + " ";
  };
  std::string out = "settings " + number(p.timeOffset) + whole(p.frameBase) + whole(p.frameDrop) +
                    number(p.tempo) + whole(p.timeSignatureNum) + whole(p.timeSignatureDenom) +
                    whole(p.rulerMode) + number(p.cursor) + number(p.selectionStart) +
                    number(p.selectionEnd) + number(p.loopStart) + number(p.loopEnd) + "\n";
  for (const auto& t : p.tracks) {
    out += "track " + FormatGuid(t->guid) + " " + text(t->name) + whole(t->selected) + "\n";
  }
  for (const auto& m : p.markers) {
    out += "marker " + FormatGuid(m->guid) + " " + whole(m->isRegion) + whole(m->number) +
           number(m->start) + number(m->end) + text(m->name) + whole(m->color) + whole(m->lane) +
           whole(m->selected) + whole(m->hidden) + text(m->colorOrder) + whole(m->otherFlags) +
           whole(m->hasFieldAfterGuid);
    if (m->kept) {
      out += text(m->kept->afterColor) + text(m->kept->afterGuid) + text(m->kept->afterLane) +
             text(m->kept->endLine);
    }
    out += "\n";
  }
  for (const auto& l : p.lanes) {
    out += "lane " + FormatGuid(l.guid) + " " + text(l.name) + whole(l.color) + whole(l.hidden) +
           whole(l.locked) + whole(l.defaultFor) + whole(l.timebase) + whole(l.otherFlags) + "\n";
  }
  // Ext-state names ignore case, so they compare upper-cased, as files write them.
  for (const auto& [section, keys] : extState) {
    for (const auto& [key, value] : keys) {
      out += "ext " + text(host::UpperAscii(section)) + text(host::UpperAscii(key)) + text(value) +
             "\n";
    }
  }
  return out;
}

}  // namespace vlt3::test

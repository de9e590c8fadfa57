/*
 * Copies a marker or region field by field, one function for each direction. Both return a fresh
 * record and change neither REAPER nor the model, so storing or sending it is the caller's step. A
 * field added to one direction usually needs its twin in the other, or its value is lost on a
 * round trip.
 */
#include "main_window/native_marker_region_mapping.h"

namespace vlt3 {

reaper::NativeMarkerRegionProperties ToBridgeMarkerRegionProperties(
    const NativeMarkerRegion& record) {
  reaper::NativeMarkerRegionProperties properties;
  properties.guid = record.guid;
  properties.kind = record.kind;
  properties.name = record.name;
  properties.number = record.displayNumber;
  properties.index = -1;
  properties.start = record.startSeconds;
  // An end value left over on a marker record is dropped here, so the marker goes out with zero
  // length.
  properties.end =
      record.kind == NativeMarkerRegionKind::kRegion ? record.endSeconds : record.startSeconds;
  properties.customColor = record.customColor;
  properties.displayedColor = record.displayedColor;
  properties.laneNumber = record.laneNumber;
  properties.hidden = record.hidden;
  properties.visible = record.visible;
  properties.uiSelected = record.uiSelected;
  return properties;
}

NativeMarkerRegion ToModelMarkerRegion(const reaper::NativeMarkerRegionProperties& properties,
                                       const std::string& id, const NativeMarkerRegion* existing) {
  NativeMarkerRegion record;
  // The properties supply no values for these three. Passing null for an entry the model already
  // holds would reset them to their defaults, losing its lock state and track binding.
  if (existing != nullptr) {
    record.state = existing->state;
    record.trackId = existing->trackId;
    record.carriedText = existing->carriedText;
  }
  record.id = id;
  record.guid = properties.guid;
  record.kind = properties.kind;
  record.name = properties.name;
  record.displayNumber = properties.number;
  record.startSeconds = properties.start;
  record.endSeconds =
      properties.kind == NativeMarkerRegionKind::kRegion ? properties.end : properties.start;
  record.customColor = properties.customColor;
  record.displayedColor = properties.displayedColor;
  record.laneNumber = properties.laneNumber;
  record.hidden = properties.hidden;
  record.visible = properties.visible;
  record.uiSelected = properties.uiSelected;
  return record;
}

}  // namespace vlt3

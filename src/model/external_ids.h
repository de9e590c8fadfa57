#pragma once

#include <cstddef>
#include <string_view>

#include "model/show_project.h"

// Ids chosen outside the extension (the console peer's) must fit every store and never be shared
// by two records.
namespace vlt3 {

inline constexpr std::size_t kMaxExternalIdLength = 64;

// 1 to 64 bytes, no control character and no '|' (the field separator of the state text).
bool IsAcceptableExternalId(std::string_view id);
// The project id, a region or a native marker/region: records the product identity index does
// not hold.
bool IsIdUsedByUnindexedRecord(const ShowProject& project, std::string_view id);
// Any record of the model, indexed or not.
bool IsIdUsedByAnyRecord(const ShowProject& project, std::string_view id);

}  // namespace vlt3

// The process-wide REAPER function pointers, for the wrappers of this layer only.
#pragma once

#include "reaper/sdk/reaper_functions.h"

namespace vlt3::reaper::detail {

// One member per REAPER function, named as REAPER names it; null when REAPER did not offer it.
struct ReaperFunctions {
#define VLT3_REAPER_FUNCTION(name) sdk::name##Fn name = nullptr;
#include "reaper/reaper_function_list.inc"
#undef VLT3_REAPER_FUNCTION
};

extern ReaperFunctions g_reaper;

}  // namespace vlt3::reaper::detail

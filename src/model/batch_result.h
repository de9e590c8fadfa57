#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/model_mutation_result.h"

// The rules the batch results share. A batch record has `changed`,
// a list of changed ids, `skippedIds`, `status` and `firstError`.
namespace vlt3 {

// Adds the id to the skipped list, keeping the first refusal text.
template <typename Batch>
void SkipBatchItem(Batch& batch, const std::string& id, std::string_view reason) {
  batch.skippedIds.push_back(id);
  if (batch.firstError.empty()) {
    batch.firstError = std::string(reason);
  }
}

// An error skips the item; an accepted change lists it among the changed ids; an accepted no-op
// adds nothing.
template <typename Batch>
void MergeBatchItemResult(Batch& batch, std::vector<std::string>& changedIds, const std::string& id,
                          const ModelMutationResult& result) {
  if (!result.error.empty()) {
    SkipBatchItem(batch, id, result.error);
    return;
  }
  if (result.changed) {
    batch.changed = true;
    changedIds.push_back(id);
  }
}

// The characters of a status text the status bar shows.
inline constexpr std::size_t kStatusBarLimit = 159;

inline void CutToStatusBar(std::string& text) {
  if (text.size() > kStatusBarLimit) {
    text.resize(kStatusBarLimit);
  }
}

// A status already set is kept; without skipped items it stays empty (the caller words the
// success); all items skipped give the first refusal, or the fallback; a mix gives the verb, the
// changed count, the middle text, the skipped count and the tail, cut to the 159 characters the
// status bar shows.
template <typename Batch>
void FinishStatusBarBatchStatus(Batch& batch, std::size_t changedCount,
                                std::string_view allSkippedText, std::string_view verb,
                                std::string_view middle, std::string_view tail) {
  if (!batch.status.empty() || batch.skippedIds.empty()) {
    return;
  }
  if (changedCount == 0) {
    batch.status = batch.firstError.empty() ? std::string(allSkippedText) : batch.firstError;
    return;
  }
  // Appended piece by piece: `" " + std::to_string(...)` trips GCC 12's -Wrestrict at -O3.
  std::string text(verb);
  text += ' ';
  text += std::to_string(changedCount);
  text += middle;
  text += std::to_string(batch.skippedIds.size());
  text += tail;
  CutToStatusBar(text);
  batch.status = std::move(text);
}

}  // namespace vlt3

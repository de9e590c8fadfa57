// The "<VELTRAC3" block that REAPER keeps in project files and undo states: its lines, the hex
// form of the texts it carries, and a bounded reader of its body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ProjectStateContext;

namespace vlt3 {

inline constexpr std::string_view kProjectChunkOpenLine = "<VELTRAC3";
inline constexpr std::string_view kProjectChunkCloseLine = ">";
inline constexpr std::string_view kSelectionUndoStepPrefix = "SELECTION_UNDO_STEP ";
inline constexpr std::string_view kProjectStateHexPrefix = "PROJECT_STATE_HEX ";
inline constexpr std::string_view kProjectUiStateHexPrefix = "PROJECT_UI_STATE_HEX ";
inline constexpr std::size_t kProjectChunkHexPerLine = 2048;
inline constexpr int kProjectChunkLineBufferSize = 4096;

// The largest text the store reads from ext-state or takes from a block; anything larger is
// reported as too large instead of being allocated.
inline constexpr std::size_t kMaxProjectStateTextBytes = std::size_t{256} * 1024 * 1024;

// Two upper-case digits per byte, high nibble first.
std::string HexEncode(std::string_view bytes);
// False for an odd length or a character that is not a hex digit (either case).
bool HexDecode(std::string_view hex, std::string& out);

// "<VELTRAC3" alone or followed by a tab, line feed, carriage return, blank or ">".
bool IsProjectChunkFirstLine(std::string_view line);

// Digits only (leading zeros allowed), within 64 bits.
bool TryParseSelectionUndoStep(std::string_view digits, std::uint64_t& step);

// What one block carries, as read.
struct ProjectChunkContents {
  std::string stateHex;
  std::string uiHex;
  std::uint64_t selectionUndoStep = 0;
  // The block held more hex than any text the store accepts; the collected hex was dropped.
  bool stateHexTooLarge = false;
  bool uiHexTooLarge = false;
  // The block's lines as read up to its end line (ReadProjectChunk only), so that a block whose
  // model cannot be taken can be written back as it came; dropped when they outgrew what the
  // store accepts.
  std::vector<std::string> lines;
  bool linesTooLarge = false;
};

// Takes one body line; returns false at the block's end line.
bool CollectProjectChunkLine(std::string_view line, bool isUndo, ProjectChunkContents& contents);
// Reads the body after the first line up to and including the end line, or to the end of input;
// `firstLine`, the line the caller took the block by, heads the lines kept.
ProjectChunkContents ReadProjectChunk(ProjectStateContext& context, bool isUndo,
                                      std::string_view firstLine = kProjectChunkOpenLine);

// What one block is written with; the texts are plain, the builder hex-encodes them.
struct ProjectChunkSpec {
  std::optional<std::uint64_t> selectionUndoStep;  // undo states only
  std::string stateText;
  std::optional<std::string> uiText;
};

// Adds `prefix` + hex lines of at most 2048 hex characters; the prefix alone for an empty text.
void AppendHexChunkLines(std::vector<std::string>& lines, std::string_view prefix,
                         std::string_view hex);
// The same lines for the bytes themselves, without their whole hex text first.
void AppendHexEncodedChunkLines(std::vector<std::string>& lines, std::string_view prefix,
                                std::string_view bytes);
std::vector<std::string> BuildProjectChunkLines(const ProjectChunkSpec& chunk);

// Adds the prefixed hex lines of `text` to REAPER's context; nothing for a null context or an
// empty prefix.
void AppendHexChunks(ProjectStateContext* context, const char* prefix, std::string_view text);

}  // namespace vlt3

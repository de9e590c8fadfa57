#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/show_project.h"

// The "R4B1" buffer that carries a peer mailbox's rows inside the model state text: a sequence
// of length-prefixed tokens ("<decimal length>:<bytes>"), written into the text as upper-case
// hex. Also the shape rules of the mailbox record that holds it.
namespace vlt3 {

inline constexpr std::uint64_t kRelease4MaxAppliedCounter = 9007199254740991ULL;  // 2^53 - 1
inline constexpr std::uint64_t kRelease4MaxRowCount = 1000000;
inline constexpr std::uint64_t kRelease4MaxFieldCount = 64;

// Appends the decimal length of `bytes`, ":" and the bytes.
void AppendLengthToken(std::string& buffer, std::string_view bytes);

// RFC 3629 exactly, and no NUL byte.
bool IsWellFormedUtf8(std::string_view text);

// Reads one token at `cursor`. On failure returns false, `token` empty, `cursor` where the
// reading stopped.
bool ReadLengthToken(std::string_view buffer, std::size_t& cursor, std::string_view& token);

// The raw buffer bytes of the rows; cells go out in the map's (ascending name) order.
std::string EncodeRelease4Buffer(const std::vector<Release4BufferRow>& rows);
// Appends the buffer of the rows as upper-case hex.
void AppendRelease4BufferHex(std::string& out, const std::vector<Release4BufferRow>& rows);

// Decodes upper-case hex into rows and validates them. On failure `error` holds one of the
// fixed refusal texts and `rows` whatever was decoded so far (callers discard it).
bool DecodeRelease4Buffer(std::string_view hex, std::vector<Release4BufferRow>& rows,
                          std::string& error);
bool ValidateRelease4Buffer(const std::vector<Release4BufferRow>& rows, std::string& error);

// Stored texts are not escaped. A presence cell holds "~n", "object" or, on a timecode row,
// "paused" alone; a right side is "~n" or "object" and differs from the value. In a field cell
// only "~e" (the empty atom) is special; a value whose text is itself "~e" is stored as the empty
// text, and every other text is a value.
// Without a field name the cell is checked as a presence cell of a row of `kind`.
bool ValidateRelease4Cell(const Release4BufferCell& cell, ProductObjectKind kind,
                          const std::string* fieldName);
bool ValidateRelease4FieldAtom(ProductObjectKind kind, std::string_view fieldName,
                               std::string_view atom);
const std::set<std::string, std::less<>>& Release4FieldsForKind(ProductObjectKind kind);
bool IsRelease4NumberField(ProductObjectKind kind, std::string_view fieldName, int& mostDecimals);

// A plain decimal without exponent, sign "+", "-0", leading or trailing zeros, at most
// `mostDecimals` decimals and magnitude at most 2^53 - 1.
bool IsCanonicalNumber(std::string_view text, int mostDecimals);
// Digits only, no leading zero, at most `maximum` (checked without overflow); `value` holds the
// digits read so far.
bool ParseCanonicalUnsigned(std::string_view text, std::uint64_t maximum, std::uint64_t& value,
                            bool zeroAllowed);

bool IsRelease4PeerId(std::string_view text);
bool IsRelease4GenerationKey(std::string_view text);
bool IsRelease4ResultKey(std::string_view text);

// The one verdict on a mailbox record: the writer leaves out what fails here, and the reader
// applies the same rules to the text, so a written mailbox is never dropped on reading.
// `reason` receives the reader's omission reason.
bool ValidateRelease4Mailbox(std::string_view peerId, const Release4PeerMailbox& mailbox,
                             std::string& reason);

}  // namespace vlt3

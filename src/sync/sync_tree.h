#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sync/sync_tree_types.h"

// Sync tree sections: the line format in which a tree travels inside BOOTSTRAP, TABLE and
// REPLY bodies, its parser with three modes, and its writer.
namespace vlt3::reaper {

enum class FieldType : std::int32_t {
  kPresence = 0,
  kText = 1,
  kSeconds = 2,
  kTiming = 3,
  kCueNumber = 4,
  kTrigger = 5,
  kToken = 6,
  kReference = 7,
  kIndex = 8,
};

enum class SlotPosition : std::int32_t { kWhole = 0, kLeft = 1, kRight = 2 };

// full: a whole tree of plain cells; change: the peer's edits; answer: the server's answer.
enum class TreeMode : std::int32_t { kFull = 0, kChange = 1, kAnswer = 2 };

// Views into the identities of the tree the facts were collected from, which must outlive
// them unchanged.
struct IdentityFact {
  SyncNodeKind kind = SyncNodeKind::kTimecode;
  std::string_view parentIdentity;
  std::optional<std::uint64_t> handle;
};
using IdentityFacts = std::unordered_map<std::string_view, IdentityFact>;

bool IsKnownNodeKind(SyncNodeKind kind);
// The two-letter row code ("TC", "TR", "EV", "SQ", "CU"); "??" for an unknown kind.
std::string_view RowCode(SyncNodeKind kind);
// Depth 0 for timecodes and sequences, 1 for tracks and cues, 2 for events.
int KindDepth(SyncNodeKind kind);
// The field names of a kind, presence excluded; an unknown kind reads as a timecode.
const std::vector<std::string>& FieldNames(SyncNodeKind kind);
// The field types of a kind, presence first.
const std::vector<FieldType>& FieldTypes(SyncNodeKind kind);
// 1 + field count.
std::size_t SlotCount(SyncNodeKind kind);
// The index of a field's slot (1-based), or 0 when the kind has no such field.
std::size_t FieldSlot(SyncNodeKind kind, std::string_view fieldName);

// Row code followed by the escaped identity: names nodes in refusals and sorts siblings.
std::string NodeName(const SyncTreeNode& node);
// NodeName (a) < NodeName (b), bytewise, without building either name.
bool NodeNameLess(const SyncTreeNode& a, const SyncTreeNode& b);
// The escaped form of `a` < that of `b`, bytewise, without building either.
bool EscapedLess(std::string_view a, std::string_view b);

// Fixed notation with `decimals` decimals in every locale, trailing zeros and a bare point
// removed, never "-0". A finite value past 2^53 - 1 units of the last decimal gives the farthest
// number that still reads.
std::string CanonicalNumber(double value, int decimals);
void AppendCanonicalNumber(std::string& out, double value, int decimals);
bool IsCanonicalNumber(std::string_view text, int decimals);
// Reads a canonical number with at most `decimals` decimals, in every locale.
bool ReadCanonicalNumber(std::string_view text, int decimals, double& value);
bool IsProductId(std::string_view text);

// Whether "~e" may stand for a field of the type at the position (never for the presence).
bool AcceptsEmptyAtom(FieldType type, SlotPosition position);
// Reads one side of a cell.
bool ParseAtom(std::string_view text, FieldType type, SlotPosition position, SyncAtom& atom);

// Clears `nodes`, then parses one section. On refusal returns false with the reason in the
// thread's wire refusal slot.
bool ParseTree(std::string_view text, TreeMode mode, std::vector<SyncTreeNode>& nodes);
// The same, also handing out the identity facts the parse collected.
bool ParseTree(std::string_view text, TreeMode mode, std::vector<SyncTreeNode>& nodes,
               IdentityFacts& facts);

// An upper bound of the heap that parsing the section takes, counted before any node is made; the
// row count goes to `rows`.
std::size_t EstimateParsedBytes(std::string_view text, std::size_t& rows);

// Collects kind and parent of every identity; false on a repeated identity.
bool AddIdentityFacts(const std::vector<SyncTreeNode>& nodes, std::string_view parent,
                      IdentityFacts& facts);
// Identities present in both sets of facts must agree on kind and parent (and handle if asked).
bool CrossSectionFactsAgree(const IdentityFacts& first, const IdentityFacts& second,
                            bool compareHandles);
// Collects the facts of each section (false on a repeated identity), then compares them.
bool CrossSectionValid(const std::vector<SyncTreeNode>& first,
                       const std::vector<SyncTreeNode>& second, bool compareHandles);

// Appends the section text of the nodes, siblings in canonical order. Handles are never
// written; the flag is kept for the callers' shape.
void SerializeTreeNodes(const std::vector<SyncTreeNode>& nodes, int depth, bool writeHandles,
                        std::string& out);

}  // namespace vlt3::reaper

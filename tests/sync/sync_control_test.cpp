/*
 * Pins the text form of the sync control messages in both directions. Decoding takes the sender
 * along with the body, since a HELLO or OPEN counts only from the peer and a PROJECT only from the
 * server; a refused body comes back as a malformed_control tag. Encoding reports a refusal through
 * a status of 1 and otherwise yields tab-separated text.
 */
#include "sync/sync_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vlt3::reaper {
namespace {

TEST(SyncControlTest, DecodeTable) {
  const SyncSender peer = SyncSender::kPeer;
  const SyncSender server = SyncSender::kServer;
  struct Case {
    SyncSender sender;
    std::string body;
    SyncControlTag tag;
  };
  // The schema is a decimal from 1 to 999999999 without leading zeros, so 01 and the ten-digit
  // 1000000000 are both refused. The body with a NUL passes its length, 8, because a plain literal
  // would end at the NUL and test the shorter "OPEN\ta" instead.
  const std::vector<Case> cases = {
      {peer, "HELLO\t1", SyncControlTag::hello},
      {peer, "HELLO\t999999999", SyncControlTag::hello},
      {peer, "HELLO\t0", SyncControlTag::malformed_control},
      {peer, "HELLO\t01", SyncControlTag::malformed_control},
      {peer, "HELLO\t1000000000", SyncControlTag::malformed_control},
      {peer, "HELLO\t1\t2", SyncControlTag::malformed_control},
      {server, "HELLO\t1", SyncControlTag::malformed_control},
      {peer, "HELLO\t1\r", SyncControlTag::malformed_control},
      {peer, "HELLO\t1\n", SyncControlTag::malformed_control},
      {peer, "OPEN\t~n", SyncControlTag::open},
      {peer, "OPEN\tabc%7Edef", SyncControlTag::open},
      {peer, "OPEN\t", SyncControlTag::malformed_control},
      {peer, "OPEN\ta\tb", SyncControlTag::malformed_control},
      {peer, "OPEN\tab\xC3", SyncControlTag::malformed_control},
      {peer, std::string("OPEN\ta\0b", 8), SyncControlTag::malformed_control},
      {peer, "OPEN\ta\rb", SyncControlTag::malformed_control},
      {peer, "OPEN\ta\nb", SyncControlTag::malformed_control},
      {peer, "CLOSE\t~n", SyncControlTag::malformed_control},
      {server, "OPEN\t~n", SyncControlTag::malformed_control},
      {server, "PROJECT\t1\tid%7C1", SyncControlTag::project},
      {server, "PROJECT\t1\t", SyncControlTag::malformed_control},
      {server, "PROJECT\t0\tid", SyncControlTag::malformed_control},
      {server, "PROJECT\t01\tid", SyncControlTag::malformed_control},
      {server, "PROJECT\t1", SyncControlTag::malformed_control},
      {server, "PROJECT\t1\tbad|id", SyncControlTag::malformed_control},
      {peer, "PROJECT\t1\tid", SyncControlTag::malformed_control},
      {peer, "", SyncControlTag::malformed_control},
      {peer, "\xC3", SyncControlTag::malformed_control},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeSyncControl(c.sender, c.body).tag, c.tag) << c.body;
  }
  // The project identity is unescaped on decoding, %7C becoming a bar, while the peer id below
  // keeps its %7E as received.
  EXPECT_EQ(DecodeSyncControl(server, "PROJECT\t1\tid%7C1").projectIdentity, "id|1");
  EXPECT_FALSE(DecodeSyncControl(peer, "OPEN\t~n").peerId.has_value());
  EXPECT_EQ(DecodeSyncControl(peer, "OPEN\tabc%7Edef").peerId, "abc%7Edef");
  EXPECT_EQ(DecodeSyncControl(peer, "HELLO\t1").schema, 1u);
}

TEST(SyncControlTest, Encode) {
  SyncControlResult hello;
  hello.tag = SyncControlTag::hello;
  // No schema was assigned, yet the text carries 1.
  EXPECT_EQ(EncodeSyncControl(hello).text, "HELLO\t1");
  SyncControlResult project;
  project.tag = SyncControlTag::project;
  project.schema = 3;
  project.projectIdentity = "a~b";
  EXPECT_EQ(EncodeSyncControl(project).text, "PROJECT\t3\ta%7Eb");
  project.projectIdentity.clear();
  EXPECT_EQ(EncodeSyncControl(project).status, 1);
  SyncControlResult open;
  open.tag = SyncControlTag::open;
  EXPECT_EQ(EncodeSyncControl(open).text, "OPEN\t~n");
  // An empty id is not an absent one: unset encodes as ~n, while empty is refused, just as
  // decoding refuses "OPEN\t".
  open.peerId = "";
  EXPECT_EQ(EncodeSyncControl(open).status, 1);
  // A tab inside the id would read back as an extra field.
  open.peerId = "a\tb";
  EXPECT_EQ(EncodeSyncControl(open).status, 1);
  open.peerId = "0123456789abcdefABCDEF-P";
  EXPECT_EQ(EncodeSyncControl(open).text, "OPEN\t0123456789abcdefABCDEF-P");
  SyncControlResult malformed;
  EXPECT_EQ(EncodeSyncControl(malformed).status, 1);
}

}  // namespace
}  // namespace vlt3::reaper

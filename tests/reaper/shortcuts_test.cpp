/*
 * Checks how the shortcuts of an action become display text and how one command is tested for a
 * letter shortcut. Descriptions are added to the simulated REAPER under a registered command id.
 * The wrappers then find them by the action's name or by that id. The first test covers the change
 * to Mac notation alone, without a host.
 */
#include "reaper/shortcuts.h"

#include <gtest/gtest.h>

#include "reaper_host_fixture.h"

namespace vlt3::reaper {
namespace {

// The glyph order is fixed and does not follow the input: "Cmd+Shift+K" shows Shift before
// Command. A text with an unknown modifier or without a key after the last plus comes back
// unchanged, while in "Cmd++" the second plus is the key.
TEST(MacShortcutNotationTest, TurnsModifiersIntoGlyphs) {
  struct Case {
    const char* description;
    const char* notation;
  };
  const Case cases[] = {{"Cmd+Shift+K", "\u21E7\u2318K"},
                        {"Opt+Control+1", "\u2303\u23251"},
                        {"Cmd++", "\u2318+"},
                        {"Option+F3", "\u2325F3"},
                        {"K", "K"},
                        {"Hyper+K", "Hyper+K"},
                        {"Cmd+", "Cmd+"},
                        {"+", "+"},
                        {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(MacShortcutNotation(c.description), c.notation);
}

class ShortcutsTest : public test::ReaperHostTest {
 protected:
  void SetUp() override {
    ReaperHostTest::SetUp();
    // Registering the name yields the numeric id under which the tests add their shortcuts.
    command = host.Info()->Register("command_id", const_cast<char*>("VLT3_CreateEvent"));
  }
  int command = 0;
};

TEST_F(ShortcutsTest, JoinsEveryShortcutOfTheCommand) {
  EXPECT_EQ(GetActionShortcutText("VLT3_CreateEvent"), "");
  host.AddShortcut(command, "Cmd+K");
  // An empty description must leave no gap or extra separator in the joined text.
  host.AddShortcut(command, "");
  host.AddShortcut(command, "Shift+K");
  EXPECT_EQ(GetActionShortcutText("VLT3_CreateEvent"), "\u2318K / \u21E7K");
  // The name is accepted with a leading underscore too, the form REAPER uses for named commands.
  EXPECT_EQ(GetActionShortcutText("_VLT3_CreateEvent"), "\u2318K / \u21E7K");
  EXPECT_EQ(GetActionShortcutText("VLT3_Unknown"), "");
  EXPECT_EQ(GetActionShortcutText(nullptr), "");

  // Default keys registered through "gaccel" are shortcuts too.
  gaccel_register_t accel = {{0x01 | 0x08, 'E', static_cast<unsigned short>(command)}, "Create"};
  host.Info()->Register("gaccel", &accel);
  EXPECT_EQ(GetActionShortcutText("VLT3_CreateEvent"), "\u2318K / \u21E7K / \u2318E");
  // The leading minus takes back the registration made with the same pointer.
  host.Info()->Register("-gaccel", &accel);
  EXPECT_EQ(GetActionShortcutText("VLT3_CreateEvent"), "\u2318K / \u21E7K");

  EXPECT_TRUE(CommandHasLetterShortcut(command, 'K', false, false, false, true));
  host.RemoveFunction("CountActionShortcuts");
  Refetch();
  EXPECT_EQ(GetActionShortcutText("VLT3_CreateEvent"), "");
  EXPECT_FALSE(CommandHasLetterShortcut(command, 'K', false, false, false, true));
}

// The letter matches in either case, but extra, missing or unknown modifiers rule a shortcut out,
// and so does a longer key name such as "KP". The last argument stands for Cmd, the three before
// it for the other modifiers.
TEST_F(ShortcutsTest, LetterShortcutNeedsTheExactModifiers) {
  struct Case {
    const char* description;
    bool expected;
  };
  const Case cases[] = {{"Cmd+k", true},       {"Cmd+K", true}, {"Cmd+Shift+K", false},
                        {"Cmd+KP", false},     {"K", false},    {"Cmd+L", false},
                        {"Hyper+Cmd+K", false}};
  for (const Case& c : cases) {
    // Each case gets a command of its own, so a match cannot come from a shortcut added by an
    // earlier case.
    int id = host.Info()->Register("command_id", const_cast<char*>(c.description));
    host.AddShortcut(id, c.description);
    EXPECT_EQ(CommandHasLetterShortcut(id, 'K', false, false, false, true), c.expected)
        << c.description;
  }
  EXPECT_FALSE(CommandHasLetterShortcut(0, 'K', false, false, false, true));
  int plain = host.Info()->Register("command_id", const_cast<char*>("plain"));
  host.AddShortcut(plain, "Control+Opt+Shift+K");
  EXPECT_TRUE(CommandHasLetterShortcut(plain, 'K', true, true, true, false));
}

}  // namespace
}  // namespace vlt3::reaper

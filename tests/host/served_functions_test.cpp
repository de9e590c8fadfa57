// REAPER's functions as served by the host, called the way an extension calls them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "host/reaper_host.h"
#include "host_test_support.h"
#include "reaper/sdk/reaper_functions.h"

namespace vlt3::host {
namespace {

namespace sdk = vlt3::reaper::sdk;
using test::Fetch;

// Checks the host's REAPER functions by looking each one up by name through Fetch, calling the
// returned pointer, and comparing the result with the host's own project, logs and saved files.
// gtest builds a new fixture, and so a new Host, for each test, which is why marker numbers, lane
// counts and call counts can be written as fixed values. Passing nullptr as the project means the
// current one. The global ext-state tests build their own hosts in inner scopes instead: one host
// must be gone before the file is read and the next host started, so the values can only have
// travelled through disk.
class ServedFunctionsTest : public testing::Test {
 protected:
  Host host{HostOptions{"", kDefaultAppVersion, 21}};
};

TEST_F(ServedFunctionsTest, FaultsRemoveFailOverrideAndCount) {
  // The pointer is fetched once, before any fault is set, and still shows each later change.
  // Faults therefore act when the function is called, not when it is looked up.
  auto cursor = Fetch<sdk::GetCursorPositionFn>(host, "GetCursorPosition");
  host.CurrentProject()->cursor = 12;
  EXPECT_EQ(cursor(), 12);
  host.FailCall("GetCursorPosition");
  EXPECT_EQ(cursor(), 0);
  // The override replaces the failure set just before without clearing it first, so the latest
  // fault wins.
  host.SetCallResult("GetCursorPosition", 99);
  EXPECT_EQ(cursor(), 99);
  host.ClearCallFault("GetCursorPosition");
  EXPECT_EQ(cursor(), 12);
  // Failed and overridden calls count as well: the four calls gave 12, 0, 99 and 12.
  EXPECT_EQ(host.CallCount("GetCursorPosition"), 4);

  host.SetCallResultText("GetAppVersion", "6.0/test");
  EXPECT_STREQ(Fetch<sdk::GetAppVersionFn>(host, "GetAppVersion")(), "6.0/test");

  host.RemoveFunction("GetCursorPosition");
  EXPECT_EQ(host.Info()->GetFunc("GetCursorPosition"), nullptr);
  EXPECT_TRUE(host.UnknownFunctionNames().empty());  // removed is not unknown
  host.RestoreFunction("GetCursorPosition");
  EXPECT_NE(host.Info()->GetFunc("GetCursorPosition"), nullptr);

  EXPECT_EQ(host.Info()->GetFunc("NoSuchFunction"), nullptr);
  // The lookup is repeated to show that a second miss is answered the same way. The names are kept
  // in a set, so one entry remains.
  EXPECT_EQ(host.Info()->GetFunc("NoSuchFunction"), nullptr);
  EXPECT_EQ(host.UnknownFunctionNames(), std::set<std::string>{"NoSuchFunction"});
  EXPECT_EQ(host.LogLines().back(), "GetFunc: the host does not serve 'NoSuchFunction'");

  // Logging starts only here, so none of the lookups and calls above are in the log. Entry 0 is
  // the lookup made by Fetch and entry 1 the call itself.
  host.SetCallLogging(true);
  Fetch<sdk::PreventUIRefreshFn>(host, "PreventUIRefresh")(1);
  ASSERT_EQ(host.CallLog().size(), 2u);  // GetFunc, then the call
  EXPECT_EQ(host.CallLog()[1].name, "PreventUIRefresh");
  EXPECT_EQ(host.CallLog()[1].arguments, "1");
}

TEST_F(ServedFunctionsTest, MarkersAndRegionsFollowReapersNumbersOrderAndLanes) {
  auto add = Fetch<sdk::AddProjectMarker2Fn>(host, "AddProjectMarker2");
  auto count = Fetch<sdk::GetNumRegionsOrMarkersFn>(host, "GetNumRegionsOrMarkers");
  auto get = Fetch<sdk::GetRegionOrMarkerFn>(host, "GetRegionOrMarker");
  auto value = Fetch<sdk::GetRegionOrMarkerInfo_ValueFn>(host, "GetRegionOrMarkerInfo_Value");
  auto set = Fetch<sdk::SetRegionOrMarkerInfo_ValueFn>(host, "SetRegionOrMarkerInfo_Value");
  auto text =
      Fetch<sdk::GetSetRegionOrMarkerInfo_StringFn>(host, "GetSetRegionOrMarkerInfo_String");
  auto remove = Fetch<sdk::DeleteProjectMarkerByIndexFn>(host, "DeleteProjectMarkerByIndex");

  // The sixth argument is the number wanted, and -1 leaves the choice to the host. The result is
  // the number given, so the first marker gets 1.
  EXPECT_EQ(add(nullptr, false, 10, -1, "ten", -1, 0), 1);
  EXPECT_EQ(add(nullptr, false, 5, -1, "five", 1, 0), 2);          // 1 is taken
  EXPECT_EQ(add(nullptr, true, 2, 8, "region", 1, 0x1FF0000), 1);  // regions count apart
  // An end at 3 before a start at 9 is refused with -1 and adds nothing, which is why the count
  // below is 3 and not 4.
  EXPECT_EQ(add(nullptr, true, 9, 3, "backwards", -1, 0), -1);
  ASSERT_EQ(count(nullptr), 3);

  // Indexes follow position, not the order of adding: the region at 2 comes first, then the
  // markers at 5 and 10.
  ProjectMarker* region = get(nullptr, 0, nullptr);
  EXPECT_EQ(value(nullptr, region, "B_ISREGION"), 1);
  EXPECT_EQ(value(nullptr, region, "I_LANENUMBER"), 1);  // the default region lane
  EXPECT_EQ(value(nullptr, region, "I_CUSTOMCOLOR"), 0x1FF0000);
  // The string call takes no buffer size, so the caller has to provide enough room beforehand.
  char guid[4096] = {};
  ASSERT_TRUE(text(nullptr, region, "GUID", guid, false));
  // With index -1 the lookup goes by the GUID in the third argument. It must return the very same
  // handle that the index gave.
  EXPECT_EQ(get(nullptr, -1, guid), region);
  EXPECT_EQ(get(nullptr, -1, "{00000000-0000-0000-0000-000000000000}"), nullptr);

  // A region never starts after its end; moving right needs the end written first.
  EXPECT_FALSE(set(nullptr, region, "D_STARTPOS", 20));
  // The region spans 2 to 8 at this point, so a start of 20 was refused above. With the end at 30
  // the same start fits.
  EXPECT_TRUE(set(nullptr, region, "D_ENDPOS", 30));
  EXPECT_TRUE(set(nullptr, region, "D_STARTPOS", 20));
  // Writing a position moves the entry at once: the order is now 5, 10, 20, so the region went
  // from index 0 to index 2. An index kept from before the write would name another entry, while
  // the handle stays good.
  EXPECT_EQ(value(nullptr, region, "I_INDEX"), 2);  // re-sorted behind the markers
  EXPECT_FALSE(set(nullptr, region, "I_LANENUMBER", 7));
  EXPECT_FALSE(set(nullptr, region, "I_LANENUMBER", 2));  // one past the two lanes
  // Its edges may meet, as in a region AddProjectMarker2 makes with its end at its start.
  EXPECT_TRUE(set(nullptr, region, "D_ENDPOS", 20));
  EXPECT_TRUE(set(nullptr, region, "D_STARTPOS", 20));
  // The adds and edits above count as changes too, so the flag is cleared by hand. The check then
  // sees what this one edit does.
  host.CurrentProject()->dirty = false;
  EXPECT_TRUE(set(nullptr, region, "D_ENDPOS", 30));
  EXPECT_TRUE(host.CurrentProject()->dirty);  // an edit asks to be saved
  // Hidden itself on a shown lane, it is not visible.
  EXPECT_EQ(value(nullptr, region, "B_VISIBLE"), 1);
  EXPECT_TRUE(set(nullptr, region, "B_HIDDEN", 1));
  EXPECT_EQ(value(nullptr, region, "B_VISIBLE"), 0);
  EXPECT_TRUE(set(nullptr, region, "B_HIDDEN", 0));

  // The region now starts at 20, so index 0 is the marker at 5.
  ProjectMarker* five = get(nullptr, 0, nullptr);
  char name[4096] = {};
  ASSERT_TRUE(text(nullptr, five, "P_NAME", name, false));
  EXPECT_STREQ(name, "five");
  host.CurrentProject()->dirty = false;
  EXPECT_TRUE(remove(nullptr, 0));
  EXPECT_TRUE(host.CurrentProject()->dirty);
  // Two entries are left, so index 5 names nothing and the call reports false.
  EXPECT_FALSE(remove(nullptr, 5));
  EXPECT_EQ(count(nullptr), 2);
  // The marker stood at 5, so a 0 cannot be its old position read through the stale handle.
  EXPECT_EQ(value(nullptr, five, "D_STARTPOS"), 0);        // a deleted handle is refused
  // Start and end may be equal, unlike the backwards region above. Region 1 still exists, so this
  // one gets 2, although marker number 2 has just been deleted.
  EXPECT_EQ(add(nullptr, true, 4, 4, "empty", -1, 0), 2);  // a region may be empty
}

// Callers loop up to a count; one past the last names nothing and nothing is read or written there.
TEST_F(ServedFunctionsTest, AnIndexOnePastTheLastFindsNothing) {
  // One marker, one track and one shortcut are made, which gives the counts of 1 in the table. The
  // open project and the two ruler lanes come with a new host.
  Fetch<sdk::AddProjectMarker2Fn>(host, "AddProjectMarker2")(nullptr, false, 1, -1, "one", -1, 0);
  host.AddTrack(host.CurrentProject(), "track");
  constexpr int kCommand = 40000;
  host.AddShortcut(kCommand, "Cmd+K");
  KbdSectionInfo* main = Fetch<sdk::SectionFromUniqueIDFn>(host, "SectionFromUniqueID")(0);
  char text[4096] = {};
  struct Case {
    const char* function;
    // How many entries exist, so count is the first index past the end and count - 1 the last one
    // that must be found.
    int count;
    // Calls the function with the index and tells whether it found an entry there.
    std::function<bool(int)> finds;
  };
  const Case cases[] = {
      {"EnumProjects", 1,
       [&](int i) {
         return Fetch<sdk::EnumProjectsFn>(host, "EnumProjects")(i, nullptr, 0) != nullptr;
       }},
      {"GetTrack", 1,
       [&](int i) { return Fetch<sdk::GetTrackFn>(host, "GetTrack")(nullptr, i) != nullptr; }},
      {"GetRegionOrMarker", 1,
       [&](int i) {
         return Fetch<sdk::GetRegionOrMarkerFn>(host, "GetRegionOrMarker")(nullptr, i, nullptr) !=
                nullptr;
       }},
      {"GetActionShortcutDesc", 1,
       [&](int i) {
         return Fetch<sdk::GetActionShortcutDescFn>(host, "GetActionShortcutDesc")(
             main, kCommand, i, text, sizeof(text));
       }},
      {"GetSetProjectInfo", 2,
       [&](int i) {
         // Lane keys carry their index in the name, after the colon. With lanes 0 and 1 present,
         // the probe past the end asks for lane 2.
         std::string key = "RULER_LANE_COLOR:" + std::to_string(i);
         // The colour is written, not read, and the call answers with the value only for a lane
         // that exists. A 5 coming back thus shows that the write found its lane.
         return Fetch<sdk::GetSetProjectInfoFn>(host, "GetSetProjectInfo")(nullptr, key.c_str(), 5,
                                                                           true) == 5;
       }},
      {"GetSetProjectInfo_String", 2,
       [&](int i) {
         std::string key = "RULER_LANE_NAME:" + std::to_string(i);
         return Fetch<sdk::GetSetProjectInfo_StringFn>(host, "GetSetProjectInfo_String")(
             nullptr, key.c_str(), text, false);
       }},
      {"DeleteProjectMarkerByIndex", 1,
       [&](int i) {
         // This entry has to stay behind GetRegionOrMarker in the table, because its successful
         // call deletes the only marker that the other one looks for.
         return Fetch<sdk::DeleteProjectMarkerByIndexFn>(host, "DeleteProjectMarkerByIndex")(
             nullptr, i);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    // The index past the end is tried first. In the other order the delete would already have
    // emptied the list, and index 1 would lie two past the end instead of one.
    EXPECT_FALSE(c.finds(c.count));
    EXPECT_TRUE(c.finds(c.count - 1));
  }
}

TEST_F(ServedFunctionsTest, RepeatedGuidsFindNoMarkerAndUnwritableNamesAreRefused) {
  test::ScratchFolder scratch;
  std::string path = scratch.File("twins.rpp");
  // Markers A and B share one GUID and C has its own, a state that can be loaded from a project
  // file.
  test::WriteWholeFile(path,
                       "<REAPER_PROJECT\n"
                       "  MARKER 1 1 A 0 0 1 B {9E93B833-C300-4AB1-92E3-6E938A2DF27B} 0\n"
                       "  MARKER 2 2 B 0 0 1 B {9E93B833-C300-4AB1-92E3-6E938A2DF27B} 0\n"
                       "  MARKER 3 3 C 0 0 1 B {C6BA6869-0000-4000-8000-000000000001} 0\n"
                       ">\n");
  std::string error;
  ASSERT_TRUE(host.OpenProject(path, false, &error)) << error;
  auto get = Fetch<sdk::GetRegionOrMarkerFn>(host, "GetRegionOrMarker");
  // With two owners the lookup returns neither, not even the first, so a caller cannot edit the
  // wrong marker by chance. The log tells this case apart from a GUID nobody has.
  EXPECT_EQ(get(nullptr, -1, "{9E93B833-C300-4AB1-92E3-6E938A2DF27B}"), nullptr);
  EXPECT_EQ(host.LogLines().back(),
            "GUID {9E93B833-C300-4AB1-92E3-6E938A2DF27B} belongs to more than one marker or "
            "region; the lookup finds none");
  // The repeated GUID does not spoil lookups of the others in the same project.
  ProjectMarker* single = get(nullptr, -1, "{C6BA6869-0000-4000-8000-000000000001}");
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(host.FindMarker(host.CurrentProject(), single)->name, "C");

  auto setName =
      Fetch<sdk::GetSetRegionOrMarkerInfo_StringFn>(host, "GetSetRegionOrMarkerInfo_String");
  // The setter takes a writable char pointer, so the names are arrays and not string literals.
  char twoLines[] = "two\nlines";
  EXPECT_FALSE(setName(nullptr, single, "P_NAME", twoLines, true));
  // The name contains all three quote characters, which leaves none to enclose it with in the
  // project file.
  char quotes[] = "\"a 'b' `c`";
  EXPECT_FALSE(setName(nullptr, single, "P_NAME", quotes, true));
  EXPECT_EQ(host.FindMarker(host.CurrentProject(), single)->name, "C");
  auto add = Fetch<sdk::AddProjectMarker2Fn>(host, "AddProjectMarker2");
  // Adding checks the name as renaming does, and refuses with -1 instead of storing a marker
  // without its name.
  EXPECT_EQ(add(nullptr, false, 4, 0, "two\nlines", -1, 0), -1);
  auto setExt = Fetch<sdk::SetProjExtStateFn>(host, "SetProjExtState");
  EXPECT_EQ(setExt(nullptr, "my section", "key", "value"), 0);
  EXPECT_EQ(setExt(nullptr, "Section", "two\nlines", "value"), 0);
  // Values are freer than names: this one runs over two lines and is accepted, while the same line
  // break in a key was refused just above.
  EXPECT_EQ(setExt(nullptr, "Section", "<key", "value\nover lines"), 1);
}

TEST_F(ServedFunctionsTest, RulerLanesGrowThroughTheOrderKey) {
  auto info = Fetch<sdk::GetSetProjectInfoFn>(host, "GetSetProjectInfo");
  auto text = Fetch<sdk::GetSetProjectInfo_StringFn>(host, "GetSetProjectInfo_String");
  EXPECT_EQ(info(nullptr, "RULER_LANE_COUNT", 0, false), 2);
  // A new lane is made by addressing the next free index. Lanes 0 and 1 exist, so 2 adds one,
  // whereas 5 below is not next after three lanes and changes nothing.
  info(nullptr, "RULER_LANE_ORDER:2", -1, true);
  EXPECT_EQ(info(nullptr, "RULER_LANE_COUNT", 0, false), 3);
  info(nullptr, "RULER_LANE_ORDER:5", -1, true);  // not next: nothing made
  EXPECT_EQ(info(nullptr, "RULER_LANE_COUNT", 0, false), 3);
  char name[4096] = "Veltrac3";
  EXPECT_TRUE(text(nullptr, "RULER_LANE_NAME:2", name, true));
  char read[4096] = {};
  EXPECT_TRUE(text(nullptr, "RULER_LANE_NAME:2", read, false));
  EXPECT_STREQ(read, "Veltrac3");
  // Like marker and track names, a lane name the project file cannot hold is refused.
  for (std::string refused : {"two\nlines", "\"a 'b' `c`"}) {
    EXPECT_FALSE(text(nullptr, "RULER_LANE_NAME:2", refused.data(), true)) << refused;
  }
  EXPECT_TRUE(text(nullptr, "RULER_LANE_NAME:2", read, false));
  EXPECT_STREQ(read, "Veltrac3");
  EXPECT_TRUE(text(nullptr, "RULER_LANE_GUID:2", read, false));
  // A GUID in text form has 32 hex digits, 4 dashes and 2 braces, 38 characters in all.
  EXPECT_EQ(std::strlen(read), 38u);
  // Lane 1 was the default region lane until now. Giving the role to lane 2 has to take it from
  // lane 1, whose value then reads 0.
  info(nullptr, "RULER_LANE_DEFAULT:2", 2, true);
  EXPECT_EQ(info(nullptr, "RULER_LANE_DEFAULT:1", 0, false), 0);  // one default region lane
}

TEST_F(ServedFunctionsTest, ProjectExtStateReportsTheFullLength) {
  auto get = Fetch<sdk::GetProjExtStateFn>(host, "GetProjExtState");
  auto set = Fetch<sdk::SetProjExtStateFn>(host, "SetProjExtState");
  std::string big(5000, 'x');
  EXPECT_EQ(set(nullptr, "Veltrac3", "key", big.c_str()), 1);
  // Filled with nonzero bytes, so the terminator that strlen finds can only have been written by
  // the call.
  std::vector<char> buffer(4096, '\1');
  // The result is the length of the stored value, not of the copy: 4095 characters and a
  // terminator fit into 4096 bytes. A caller sees from 5000 that its buffer was too small.
  EXPECT_EQ(get(nullptr, "Veltrac3", "key", buffer.data(), 4096), 5000);
  EXPECT_EQ(std::strlen(buffer.data()), 4095u);
  EXPECT_EQ(set(nullptr, "Veltrac3", "key", ""), 0);
  EXPECT_EQ(get(nullptr, "Veltrac3", "key", buffer.data(), 4096), 0);
  // The buffer still held x's from the read before, so a result of length 0 has to end the text at
  // its first byte.
  EXPECT_EQ(buffer[0], '\0');
}

// Project files write ext-state names upper-cased; the extension reads them back as it wrote them.
TEST_F(ServedFunctionsTest, ProjectExtStateNamesIgnoreCaseAcrossAReopenedProject) {
  auto get = Fetch<sdk::GetProjExtStateFn>(host, "GetProjExtState");
  auto set = Fetch<sdk::SetProjExtStateFn>(host, "SetProjExtState");
  // Joins the returned length and the text into one string such as "5:first", so a single
  // comparison catches a mismatch in either.
  auto read = [&] {
    char buffer[64] = {};
    int length = get(nullptr, "Veltrac3", "project_state_v1", buffer, sizeof(buffer));
    return std::to_string(length) + ":" + buffer;
  };
  test::ScratchFolder scratch;
  std::string path = scratch.File("state.rpp");
  std::string error;
  set(nullptr, "Veltrac3", "project_state_v1", "first");
  ASSERT_TRUE(host.SaveProject(host.CurrentProject(), path, &error)) << error;
  EXPECT_NE(test::ReadWholeFile(path).find("    <VELTRAC3\r\n      PROJECT_STATE_V1 first\r\n"),
            std::string::npos);
  ASSERT_TRUE(host.OpenProject(path, false, &error)) << error;
  // Taken after the reopening, so it refers to the project that is now current and not to the one
  // that was saved.
  const ExtStateMap& state = host.CurrentProject()->extState;

  EXPECT_EQ(read(), "5:first");
  EXPECT_EQ(set(nullptr, "Veltrac3", "project_state_v1", "second"), 1);
  EXPECT_EQ(read(), "6:second");
  // After loading, the stored names are upper-cased. A write under the original spelling has to
  // replace that entry; comparing by exact case would leave two sections here.
  ASSERT_EQ(state.size(), 1u);
  ASSERT_EQ(state.begin()->second.size(), 1u);
  EXPECT_EQ(state.begin()->second.begin()->second, "second");
  ASSERT_TRUE(host.SaveProject(host.CurrentProject(), "", &error)) << error;
  // The file is the one opened above, so it must show the new value and no trace of the old.
  std::string saved = test::ReadWholeFile(path);
  EXPECT_NE(saved.find("      PROJECT_STATE_V1 second\r\n"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("first"), std::string::npos) << saved;

  EXPECT_EQ(set(nullptr, "veltrac3", "Project_State_V1", ""), 0);
  EXPECT_EQ(read(), "0:");
  // The section has to go together with its last key, or an empty section would remain in the map.
  EXPECT_TRUE(state.empty());
}

TEST(GlobalExtStateTest, PersistsToTheResourceFolderAndLeavesABrokenFileAlone) {
  test::ScratchFolder scratch;
  std::string folder = scratch.File("resources");
  {
    Host host{HostOptions{folder, kDefaultAppVersion, 1}};
    auto set = Fetch<sdk::SetExtStateFn>(host, "SetExtState");
    set("Veltrac3", "vlt3_ma_server_port", "48003", true);
    set("Veltrac3", "multi", "old", true);
    set("VELTRAC3", "MULTI", "a\nb\\c", true);  // names ignore case, as REAPER's do
    set("Veltrac3", "session_only", "x", false);
  }
  std::string file = folder + "/" + kGlobalExtStateFileName;
  // Keys come out sorted, and both names keep the spelling of their first write. A line break in
  // the value is written as \n and a backslash as a doubled one, so each entry stays on one line;
  // the session-only key is absent.
  EXPECT_EQ(test::ReadWholeFile(file), "[Veltrac3]\nmulti=a\\nb\\\\c\nvlt3_ma_server_port=48003\n");
  {
    Host host{HostOptions{folder, kDefaultAppVersion, 1}};
    auto get = Fetch<sdk::GetExtStateFn>(host, "GetExtState");
    auto has = Fetch<sdk::HasExtStateFn>(host, "HasExtState");
    EXPECT_STREQ(get("Veltrac3", "vlt3_ma_server_port"), "48003");
    EXPECT_STREQ(get("veltrac3", "Multi"), "a\nb\\c");
    EXPECT_FALSE(has("Veltrac3", "session_only"));
    EXPECT_STREQ(get("Veltrac3", "session_only"), "");
  }
  test::WriteWholeFile(file, "[Veltrac3]\nno equals sign here\n");
  // Starting on the broken file is not fatal: the host records the error and works on without
  // saving.
  Host host{HostOptions{folder, kDefaultAppVersion, 1}};
  EXPECT_EQ(host.GlobalExtStateError(),
            file +
                " line 2 is not a key=value line of a [section]; the file is left untouched "
                "and nothing is persisted this session");
  // The write asks for persistence, yet the file must keep its bytes. Rewriting it would destroy
  // whatever the user had in there.
  Fetch<sdk::SetExtStateFn>(host, "SetExtState")("Veltrac3", "k", "v", true);
  EXPECT_EQ(test::ReadWholeFile(file), "[Veltrac3]\nno equals sign here\n");
}

// The ini file holds a name only up to a line end, a key only up to its '=' and never one that
// starts as a comment or a section does: such a name is not persisted, and spoils nothing saved.
TEST(GlobalExtStateTest, NamesTheFileCannotHoldAreNotPersisted) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  // Each name would be read back as something else: "a=b" with value v would split into key a and
  // value b=v, and "[k" with "v]" would form the line [k=v], which looks like a section.
  const Case cases[] = {
      {"Veltrac3", "a=b", "v"},   {"Veltrac3", "two\nlines", "v"}, {"Two\nLines", "k", "v"},
      {"Veltrac3", ";note", "v"}, {"Veltrac3", "[k", "v]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    test::ScratchFolder scratch;
    std::string folder = scratch.File("resources");
    {
      Host host{HostOptions{folder, kDefaultAppVersion, 1}};
      auto set = Fetch<sdk::SetExtStateFn>(host, "SetExtState");
      set("Veltrac3", "kept", "1", true);
      set(c.section, c.key, c.value, true);
      // A refused persistent write stores nothing for the session either, so the caller does not
      // take it for saved.
      EXPECT_FALSE(Fetch<sdk::HasExtStateFn>(host, "HasExtState")(c.section, c.key));
      set(c.section, c.key, c.value, false);  // the session alone may hold it
      EXPECT_STREQ(Fetch<sdk::GetExtStateFn>(host, "GetExtState")(c.section, c.key), c.value);
    }
    Host host{HostOptions{folder, kDefaultAppVersion, 1}};
    EXPECT_EQ(host.GlobalExtStateError(), "");
    ExtStateMap expected;
    expected["Veltrac3"]["kept"] = "1";
    // The whole map is compared, so a stray key or section made from the bad name would fail the
    // test as surely as losing "kept".
    EXPECT_EQ(host.GlobalExtState(), expected);
  }
}

TEST_F(ServedFunctionsTest, MessageBoxesAnswerFromTheQueueElseSafely) {
  auto box = Fetch<sdk::ShowMessageBoxFn>(host, "ShowMessageBox");
  EXPECT_EQ(box("Saved", "Veltrac3", 0), 1);
  // A Yes/No box with no answer queued gets 7, No, so an unattended run does not agree to a
  // change. The queued 6, Yes, serves the next box.
  EXPECT_EQ(box("Adopt marker edits?", "Veltrac3", 4), 7);
  host.QueueMessageBoxAnswer(6);
  EXPECT_EQ(box("Adopt marker edits?", "Veltrac3", 4), 6);
  ASSERT_EQ(host.MessageBoxes().size(), 3u);
  EXPECT_EQ(host.MessageBoxes()[2].text, "Adopt marker edits?");
}

TEST_F(ServedFunctionsTest, FrameRateVariablesAndTimeMap) {
  auto offs = Fetch<sdk::projectconfig_var_getoffsFn>(host, "projectconfig_var_getoffs");
  auto addr = Fetch<sdk::projectconfig_var_addrFn>(host, "projectconfig_var_addr");
  auto rate = Fetch<sdk::TimeMap_curFrameRateFn>(host, "TimeMap_curFrameRate");
  int size = 0;
  int base = offs("projfrbase", &size);
  // Offset 0 stands for an unknown name, so the test must stop here before it writes through an
  // address made from it.
  ASSERT_NE(base, 0);
  // Four bytes is what permits the writes below to go through an int pointer.
  EXPECT_EQ(size, 4);
  int drop = offs("projfrdrop", &size);
  *static_cast<int*>(addr(nullptr, base)) = 30;
  *static_cast<int*>(addr(nullptr, drop)) = 1;
  bool dropFrame = false;
  // Base 30 with the drop flag set means 30000/1001 frames a second, about 29.97.
  EXPECT_NEAR(rate(nullptr, &dropFrame), 29.97, 0.001);
  EXPECT_TRUE(dropFrame);
  EXPECT_EQ(offs("nonsense", &size), 0);
  EXPECT_EQ(size, 0);

  auto toBeats = Fetch<sdk::TimeMap2_timeToBeatsFn>(host, "TimeMap2_timeToBeats");
  int measure = -1;
  // At 120 bpm a beat lasts half a second, so 5.25 s is beat 10.5. Two full measures take 8 of
  // those, and 2.5 beats remain; measures count from 0.
  EXPECT_NEAR(toBeats(nullptr, 5.25, &measure, nullptr, nullptr, nullptr), 2.5, 1e-9);
  EXPECT_EQ(measure, 2);  // 120 bpm in 4/4: two seconds a measure
  auto format = Fetch<sdk::format_timestr_posFn>(host, "format_timestr_pos");
  char text[64];
  format(3725.5, text, sizeof(text), 0);
  EXPECT_STREQ(text, "1:02:05.500");
  // Frames 0 to 1799 use up the labels to 00:00:59;29. Drop-frame counting skips labels 00 and 01
  // at the start of this minute, so frame 1800 is called ;02.
  format(60.06, text, sizeof(text), 5);  // 1800 real frames at 29.97 drop-frame
  EXPECT_STREQ(text, "00:01:00;02");
  *static_cast<int*>(addr(nullptr, drop)) = 0;
  // Without the drop flag the rate is a plain 30: 61.04 s is frame 1831.2, cut to 1831, which is
  // 61 seconds and 1 frame. A colon now stands before the frames.
  format(61.04, text, sizeof(text), 5);
  EXPECT_STREQ(text, "00:01:01:01");
}

TEST(DescribeAcceleratorTest, UsesTheMacNotationOfReaper) {
  struct Case {
    unsigned char flags;
    unsigned short key;
    const char* text;
  };
  // The flag 0x01 marks the key as a virtual key code, so 0x25 is the left arrow and not the
  // character '%'. Without it the key is a plain character, as in the last case. The modifiers are
  // written in a fixed order, such as Cmd before Shift.
  const Case cases[] = {{0x01, 'Q', "Q"},
                        {0x01 | 0x08 | 0x04, 'K', "Cmd+Shift+K"},
                        {0x01 | 0x10 | 0x20, '1', "Opt+Control+1"},
                        {0x01, 0x25, "Left"},
                        {0x01 | 0x04, 0x72, "Shift+F3"},
                        {0x00, '+', "+"}};
  for (const Case& c : cases) EXPECT_EQ(DescribeAccelerator(c.flags, c.key), c.text);
}

}  // namespace
}  // namespace vlt3::host

/*
 * Exercises setting and removing an event's external bindings, which are keyed by system and type.
 * Some calls work on an Event directly, and others take a ShowProject and an event id and look the
 * event up first. Texts turns the list into strings, so one comparison covers content and order.
 */
#include "model/event_bindings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/show_fixture.h"

namespace vlt3 {
namespace {

std::vector<std::string> Texts(const Event& event) {
  std::vector<std::string> texts;
  for (const ExternalBinding& binding : event.bindings) {
    texts.push_back(binding.system + "/" + binding.type + "=" + binding.value);
  }
  return texts;
}

// The two "reaper/marker" entries stand apart, with another system between them, so the tests can
// see which place survives a merge.
Event EventWithBindings() {
  Event event;
  event.id = "evt-1";
  event.bindings = {{"reaper", "marker", "{A}"},
                    {"ma", "object", "7"},
                    {"reaper", "marker", "{B}"},
                    {"reaper", "region", "{C}"}};
  return event;
}

TEST(EventBindingsTest, SetKeepsOneBindingPerSystemAndType) {
  Event event = EventWithBindings();
  // The first match takes the new value in place and the later one goes, so four bindings become
  // three.
  const ModelMutationResult replaced = SetEventExternalBinding(event, "reaper", "marker", "{N}");
  EXPECT_TRUE(replaced.changed);
  EXPECT_EQ(Texts(event),
            (std::vector<std::string>{"reaper/marker={N}", "ma/object=7", "reaper/region={C}"}));
  EXPECT_FALSE(SetEventExternalBinding(event, "reaper", "marker", "{N}").changed);

  Event duplicated = EventWithBindings();
  // The first entry already holds this value, but dropping the duplicate still counts as a change.
  EXPECT_TRUE(SetEventExternalBinding(duplicated, "reaper", "marker", "{A}").changed);
  EXPECT_EQ(Texts(duplicated),
            (std::vector<std::string>{"reaper/marker={A}", "ma/object=7", "reaper/region={C}"}));
  // No binding has this type yet, so it is added at the end.
  EXPECT_TRUE(SetEventExternalBinding(event, "reaper", "guid", "{G}").changed);
  EXPECT_EQ(event.bindings.back().value, "{G}");

  const std::vector<std::string> before = Texts(event);
  EXPECT_EQ(SetEventExternalBinding(event, "", "marker", "x").error,
            "External binding system and type are required");
  EXPECT_EQ(SetEventExternalBinding(event, "reaper", "", "x").error,
            "External binding system and type are required");
  EXPECT_EQ(Texts(event), before);
}

TEST(EventBindingsTest, RemoveBySystemAndTypes) {
  Event event = EventWithBindings();
  // An empty system and an empty type list match nothing; they are not wildcards.
  EXPECT_FALSE(RemoveEventExternalBindings(event, "", {"marker"}).changed);
  EXPECT_FALSE(RemoveEventExternalBindings(event, "reaper", {}).changed);
  EXPECT_FALSE(RemoveEventExternalBindings(event, "other", {"marker"}).changed);
  EXPECT_EQ(event.bindings.size(), 4u);

  // The type to keep wins over the list, so only the region goes and both markers stay.
  EXPECT_TRUE(
      RemoveEventExternalBindingsExcept(event, "reaper", {"marker", "region"}, "marker").changed);
  EXPECT_EQ(Texts(event),
            (std::vector<std::string>{"reaper/marker={A}", "ma/object=7", "reaper/marker={B}"}));
  EXPECT_TRUE(RemoveEventExternalBindings(event, "reaper", {"marker"}).changed);
  EXPECT_EQ(Texts(event), (std::vector<std::string>{"ma/object=7"}));
}

TEST(EventBindingsTest, ProjectFormsFindTheEvent) {
  ShowProject project = ShowProject::CreateEmpty();
  TimecodeTrack& track = test::AddTrack(test::AddTimecode(project, "tc-1", 0, 10), "track-1");
  test::AddEvent(track, "evt-1", 1.0);
  EXPECT_TRUE(SetEventExternalBinding(project, "evt-1", "reaper", "marker", "{A}").changed);
  // The unknown event is noticed before the empty system and type, so no error comes back.
  EXPECT_EQ(SetEventExternalBinding(project, "evt-9", "", "", "").error, "");
  EXPECT_FALSE(RemoveEventExternalBindings(project, "evt-9", "reaper", {"marker"}).changed);
  EXPECT_FALSE(
      RemoveEventExternalBindingsExcept(project, "evt-1", "reaper", {"marker"}, "marker").changed);
  EXPECT_TRUE(RemoveEventExternalBindings(project, "evt-1", "reaper", {"marker"}).changed);
  EXPECT_TRUE(project.timecodes[0].tracks[0].events[0].bindings.empty());
}

}  // namespace
}  // namespace vlt3

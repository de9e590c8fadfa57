/*
 * Writes and clears the external bindings of one event. The forms that take an Event do the work,
 * and the project forms look up the event by id and hand it on. Both removals go through
 * RemoveMatching and differ only in whether a kept type is passed. A change is reported only when
 * the binding list really differs afterwards.
 */
#include "model/event_bindings.h"

#include <utility>
#include <vector>

#include "model/model_lookups.h"

namespace vlt3 {

namespace {

// Removes the bindings of the system whose type is in the set, except those of the kept type
// (when one is given).
ModelMutationResult RemoveMatching(Event& event, std::string_view system,
                                   const ExternalBindingTypeSet& types,
                                   const std::string_view* typeToKeep) {
  if (system.empty() || types.empty()) {
    return {};
  }
  const std::size_t before = event.bindings.size();
  // With the types a and b, and b kept, the system's a bindings go, while its b bindings, its
  // other types and all other systems stay.
  std::erase_if(event.bindings, [&](const ExternalBinding& binding) {
    return binding.system == system && types.contains(binding.type) &&
           (typeToKeep == nullptr || binding.type != *typeToKeep);
  });
  return {event.bindings.size() != before, {}};
}

}  // namespace

ModelMutationResult SetEventExternalBinding(Event& event, std::string_view system,
                                            std::string_view type, std::string_view value) {
  // Setting refuses an empty system or type with an error, unlike the removals, which treat an
  // empty system as nothing to do.
  if (system.empty() || type.empty()) {
    return {false, "External binding system and type are required"};
  }
  bool changed = false;
  bool matched = false;
  // The new list is built aside and moved in only on a change, so a call that changes nothing
  // leaves the stored list as it was.
  std::vector<ExternalBinding> bindings;
  bindings.reserve(event.bindings.size() + 1);
  for (const ExternalBinding& binding : event.bindings) {
    if (binding.system != system || binding.type != type) {
      bindings.push_back(binding);
    } else if (!matched) {
      matched = true;
      changed = changed || binding.value != value;
      bindings.push_back({binding.system, binding.type, std::string(value)});
    } else {
      // Dropping a later duplicate is a change in itself: with values 1 and 2 stored, setting 1
      // keeps the first, drops the second and reports a change.
      changed = true;
    }
  }
  if (!matched) {
    bindings.push_back({std::string(system), std::string(type), std::string(value)});
    changed = true;
  }
  if (changed) {
    event.bindings = std::move(bindings);
  }
  return {changed, {}};
}

ModelMutationResult SetEventExternalBinding(ShowProject& project, std::string_view eventId,
                                            std::string_view system, std::string_view type,
                                            std::string_view value) {
  Event* event = FindEvent(project, eventId);
  // An unknown event returns before the system and type are checked, so it reports no error even
  // when they are empty.
  return event == nullptr ? ModelMutationResult{}
                          : SetEventExternalBinding(*event, system, type, value);
}

ModelMutationResult RemoveEventExternalBindings(Event& event, std::string_view system,
                                                const ExternalBindingTypeSet& types) {
  return RemoveMatching(event, system, types, nullptr);
}

ModelMutationResult RemoveEventExternalBindings(ShowProject& project, std::string_view eventId,
                                                std::string_view system,
                                                const ExternalBindingTypeSet& types) {
  Event* event = FindEvent(project, eventId);
  return event == nullptr ? ModelMutationResult{}
                          : RemoveEventExternalBindings(*event, system, types);
}

ModelMutationResult RemoveEventExternalBindingsExcept(Event& event, std::string_view system,
                                                      const ExternalBindingTypeSet& types,
                                                      std::string_view typeToKeep) {
  return RemoveMatching(event, system, types, &typeToKeep);
}

ModelMutationResult RemoveEventExternalBindingsExcept(ShowProject& project,
                                                      std::string_view eventId,
                                                      std::string_view system,
                                                      const ExternalBindingTypeSet& types,
                                                      std::string_view typeToKeep) {
  Event* event = FindEvent(project, eventId);
  return event == nullptr ? ModelMutationResult{}
                          : RemoveEventExternalBindingsExcept(*event, system, types, typeToKeep);
}

}  // namespace vlt3

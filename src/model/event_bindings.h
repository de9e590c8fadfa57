#pragma once

#include <set>
#include <string>
#include <string_view>

#include "model/model_mutation_result.h"
#include "model/show_project.h"

// Outside identities (REAPER markers and regions) bound to an event. The project forms find the
// event by id; an unknown id reports no change and no error.
namespace vlt3 {

using ExternalBindingTypeSet = std::set<std::string>;

// Keeps one binding per system and type: the first keeps its place and takes the value, later
// ones are dropped; none is appended.
ModelMutationResult SetEventExternalBinding(Event& event, std::string_view system,
                                            std::string_view type, std::string_view value);
ModelMutationResult SetEventExternalBinding(ShowProject& project, std::string_view eventId,
                                            std::string_view system, std::string_view type,
                                            std::string_view value);

// An empty system or an empty set removes nothing.
ModelMutationResult RemoveEventExternalBindings(Event& event, std::string_view system,
                                                const ExternalBindingTypeSet& types);
ModelMutationResult RemoveEventExternalBindings(ShowProject& project, std::string_view eventId,
                                                std::string_view system,
                                                const ExternalBindingTypeSet& types);
ModelMutationResult RemoveEventExternalBindingsExcept(Event& event, std::string_view system,
                                                      const ExternalBindingTypeSet& types,
                                                      std::string_view typeToKeep);
ModelMutationResult RemoveEventExternalBindingsExcept(ShowProject& project,
                                                      std::string_view eventId,
                                                      std::string_view system,
                                                      const ExternalBindingTypeSet& types,
                                                      std::string_view typeToKeep);

}  // namespace vlt3

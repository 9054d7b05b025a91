/*
 * Hands out handles by position in a growing list and looks them up again, checking the type code
 * as well; make_reference packs type and handle into three bytes.
 */
#include "copydrill/sound/variable_registry.h"

#include <stdexcept>

namespace copydrill {

Variable VariableRegistry::add_target(VariableType type, Target target) {
  if (entries_.size() >= kMaxVariables) throw std::length_error("no variable handle left");
  // Entries are only appended, so handles stay valid. The size after the append is the handle: the
  // first variable gets 1, and the limit keeps the last at 65535.
  entries_.push_back({type, target});
  return {type, static_cast<std::uint16_t>(entries_.size())};
}

std::optional<VariableRegistry::Target> VariableRegistry::find(std::uint8_t type_code,
                                                               std::uint16_t handle) const {
  if (handle == 0 || handle > entries_.size()) return std::nullopt;
  const Entry& entry = entries_[handle - 1u];
  if (static_cast<std::uint8_t>(entry.type) != type_code) return std::nullopt;
  return entry.target;
}

Text make_reference(Variable variable) {
  Text reference;
  reference.push_back(static_cast<char>(variable.type));
  reference.push_back(static_cast<char>(variable.handle & 0xFF));
  reference.push_back(static_cast<char>(variable.handle >> 8));
  return reference;
}

}  // namespace copydrill

#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "copydrill/console/base/text.h"

namespace copydrill {

// The type codes a variable reference carries.
enum class VariableType : std::uint8_t { integer = 2, text = 3, single_real = 4, double_real = 8 };

// A registered program variable: its type and its 16-bit handle.
struct Variable {
  VariableType type;
  std::uint16_t handle;
};

// Gives the program's variables 16-bit handles, so that a music string can name them. The
// registry refers to the variables, it does not copy them: each must outlive its registration.
// Handles count from 1; 0 never names a variable.
class VariableRegistry {
 public:
  using Target = std::variant<const std::int16_t*, const Text*, const Real*, const double*>;

  static constexpr std::size_t kMaxVariables = 65535;

  Variable add(const std::int16_t& variable) {
    return add_target(VariableType::integer, &variable);
  }
  Variable add(const Text& variable) { return add_target(VariableType::text, &variable); }
  Variable add(const Real& variable) { return add_target(VariableType::single_real, &variable); }
  Variable add(const double& variable) { return add_target(VariableType::double_real, &variable); }

  // The variable that a reference's type code and handle name, or nothing when they name none
  // (an unused handle, or a type code that is not the variable's).
  std::optional<Target> find(std::uint8_t type_code, std::uint16_t handle) const;

 private:
  struct Entry {
    VariableType type;
    Target target;
  };
  Variable add_target(VariableType type, Target target);

  std::vector<Entry> entries_;  // handle h at index h - 1
};

// The 3-byte reference by which a music string names `variable`: type code, handle low byte,
// handle high byte.
Text make_reference(Variable variable);

}  // namespace copydrill

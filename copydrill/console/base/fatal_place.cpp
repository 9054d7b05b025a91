/*
 * Turns a call site into a 32-bit place, which fail() puts into the FatalError it throws and
 * place_text() spells out.
 */
#include "copydrill/console/base/fatal_place.h"

#include <cstdio>
#include <string_view>

namespace copydrill {

std::uint32_t place_of(const Where& where) {
  std::string_view file = where.file_name();
  if (const auto slash = file.find_last_of('/'); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  std::uint32_t hash = 2166136261u;
  for (const char c : file) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 16777619u;
  }
  const std::uint32_t segment = (hash >> 16) ^ (hash & 0xFFFFu);
  return (segment << 16) | (where.line() & 0xFFFFu);
}

std::string place_text(std::uint32_t place) {
  // Four digits, the colon, four digits and the ending zero: exactly 10.
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(place >> 16),
                static_cast<unsigned>(place & 0xFFFFu));
  return text;
}

void fail(ErrorKind kind, const Where& where) {
  throw FatalError(kind, place_of(where));
}

}  // namespace copydrill

#pragma once

#include <string_view>

namespace history {

// schema.sql as it was at build time.
std::string_view schema_text();

}  // namespace history

/*
 * Joins the non-empty parts of a front end's title and passes the result through printable_text()
 * as a whole.
 */
#include "pc/front_end.h"

#include "pc/utf8.h"

namespace pc {

std::string front_end_title(std::string_view title, std::string_view notice,
                            std::string_view program_title) {
  std::string text(title);
  for (const std::string_view part : {program_title, notice}) {
    if (part.empty()) continue;
    // An empty title leaves no leading dash.
    if (!text.empty()) text += " \u2014 ";
    text += part;
  }
  return printable_text(text);
}

}  // namespace pc

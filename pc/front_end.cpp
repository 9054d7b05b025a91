#include "pc/front_end.h"

#include "pc/utf8.h"

namespace pc {

std::string front_end_title(std::string_view title, std::string_view notice) {
  std::string text(title);
  if (!notice.empty()) {
    if (!text.empty()) text += " \u2014 ";
    text += notice;
  }
  return printable_text(text);
}

}  // namespace pc

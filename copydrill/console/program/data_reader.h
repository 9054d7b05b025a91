#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "copydrill/console/base/fatal_place.h"
#include "copydrill/console/base/text.h"

namespace copydrill {

// The reader of the program's built-in data: one sequence of items held as text records.
// Items are separated by commas; a text in double quotes is taken without them (a missing
// closing quote runs to the end of the record); an item without quotes runs to the next comma
// or the record's end, with leading and trailing blanks dropped. A record with n commas holds
// n + 1 items. Reading moves on from the end of one record to the first item of the next.
class DataReader {
 public:
  explicit DataReader(std::vector<Text> records = {});

  // Back to the first item.
  void rewind_data();
  // The next item as a number (the value of its text) or as a text. Past the last item: the
  // fatal error "Out of DATA".
  void read_data_item(Real& number, const Where& where = Where::current());
  void read_data_item(Text& text, const Where& where = Where::current());

 private:
  std::optional<Text> next_item();

  std::vector<Text> records_;
  std::size_t record_ = 0;
  std::size_t position_ = 0;  // in the record; past its size once its last item has been read
};

}  // namespace copydrill

/*
 * Cuts comma-separated items out of a list of text records, one per call. Both read_data_item
 * overloads go through next_item, so numbers and texts share one position and can be read in any
 * mix. That position is left just past the comma, or one past the record's size when the record is
 * used up.
 */
#include "copydrill/console/program/data_reader.h"

#include "copydrill/console/numbers/text_operations.h"

namespace copydrill {

DataReader::DataReader(std::vector<Text> records) : records_(std::move(records)) {}

void DataReader::rewind_data() {
  record_ = 0;
  position_ = 0;
}

std::optional<Text> DataReader::next_item() {
  // Strictly greater, because a position equal to the size still stands for an unread empty item.
  // In "1E2," the first read leaves position 4, the size, so one empty item follows before
  // position 5 ends the record.
  while (record_ < records_.size() && position_ > records_[record_].size()) {
    ++record_;
    position_ = 0;
  }
  if (record_ >= records_.size()) return std::nullopt;

  const Text& record = records_[record_];
  std::size_t p = position_;
  while (p < record.size() && record[p] == ' ') ++p;
  Text item;
  if (p < record.size() && record[p] == '"') {
    const std::size_t close = record.find('"', p + 1);
    if (close == Text::npos) {
      item = record.substr(p + 1);
      p = record.size();
    } else {
      item = record.substr(p + 1, close - p - 1);
      // Anything between the closing quote and the comma is not part of the item.
      const std::size_t comma = record.find(',', close + 1);
      p = comma == Text::npos ? record.size() : comma;
    }
  } else {
    const std::size_t comma = record.find(',', p);
    const std::size_t end = comma == Text::npos ? record.size() : comma;
    item = record.substr(p, end - p);
    while (!item.empty() && item.back() == ' ') item.pop_back();
    p = end;
  }
  // p stands on the comma before the next item, or at the end of the record.
  position_ = p < record.size() ? p + 1 : record.size() + 1;
  return item;
}

void DataReader::read_data_item(Real& number, const Where& where) {
  const std::optional<Text> item = next_item();
  if (!item) fail(ErrorKind::out_of_data, where);
  number = value_of_text(*item, where);
}

void DataReader::read_data_item(Text& text, const Where& where) {
  std::optional<Text> item = next_item();
  if (!item) fail(ErrorKind::out_of_data, where);
  text = std::move(*item);
}

}  // namespace copydrill

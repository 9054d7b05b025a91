/*
 * Reads a small set of records to the end in one pass, mixing numbers and texts, then checks the
 * out-of-data error and the rewind. The order of the reads matters, as each expectation depends on
 * the items taken before it.
 */
#include "copydrill/console/program/data_reader.h"

#include <gtest/gtest.h>

#include "copydrill/console/base/fatal_error.h"

namespace copydrill {
namespace {

TEST(DataReader, ReadsItemsAcrossRecordsAndRewinds) {
  DataReader data({"10, -20 ,30", "\"A, B\" , plain text  ,\"open", "", "1E2,"});
  Real number = 0;
  Text text;
  data.read_data_item(number);
  EXPECT_EQ(number, 10.0f);
  data.read_data_item(number);
  EXPECT_EQ(number, -20.0f);
  // Read as a text although it looks like a number: the type of the caller's variable picks the
  // overload, not the data.
  data.read_data_item(text);
  EXPECT_EQ(text, "30");
  data.read_data_item(text);
  EXPECT_EQ(text, "A, B");
  data.read_data_item(text);
  EXPECT_EQ(text, "plain text");
  data.read_data_item(text);
  EXPECT_EQ(text, "open");
  data.read_data_item(text);
  EXPECT_EQ(text, "");  // the empty record
  data.read_data_item(number);
  EXPECT_EQ(number, 100.0f);
  data.read_data_item(text);
  EXPECT_EQ(text, "");  // after the trailing comma
  try {
    data.read_data_item(text);
    FAIL() << "read past the last item";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.kind(), ErrorKind::out_of_data);
  }
  data.rewind_data();
  data.read_data_item(number);
  EXPECT_EQ(number, 10.0f);
}

TEST(DataReader, NoRecordsIsOutOfData) {
  DataReader data;
  Real number = 0;
  EXPECT_THROW(data.read_data_item(number), FatalError);
}

}  // namespace
}  // namespace copydrill

/*
 * Feeds byte sequences to a fresh Pit and checks which write completes a divisor and with what
 * value. Since a load depends on the bytes written before it, the order of the writes in each test
 * matters.
 */
#include "pc/pit.h"

#include <gtest/gtest.h>

#include "pc/ports.h"

namespace pc {
namespace {

TEST(Pit, LowThenHighLoadsADivisorOnTheHighByte) {
  Pit pit;
  EXPECT_FALSE(pit.write(port::kTimerControl, 0xB6));  // channel 2, low/high, mode 3
  EXPECT_FALSE(pit.write(port::kTimerChannel2, 0x33));
  const auto load = pit.write(port::kTimerChannel2, 0x04);
  ASSERT_TRUE(load);
  EXPECT_EQ(load->channel, 2);
  EXPECT_EQ(load->divisor, 0x0433u);
  EXPECT_EQ(pit.channel(2).mode, CounterMode::square_wave);
}

TEST(Pit, ChannelZeroStartsInLowHighAccessAndZeroMeans65536) {
  Pit pit;
  EXPECT_FALSE(pit.write(port::kTimerChannel0, 0x00));
  // The low byte 0x00 is already held, so this makes 0x0800, which is 2048.
  const auto load = pit.write(port::kTimerChannel0, 0x08);
  ASSERT_TRUE(load);
  EXPECT_EQ(load->divisor, 2048u);
  pit.write(port::kTimerChannel0, 0);
  EXPECT_EQ(pit.write(port::kTimerChannel0, 0)->divisor, 65536u);
}

TEST(Pit, AModeByteResetsTheByteOrderAndSingleByteAccessLoadsAtOnce) {
  Pit pit;
  pit.write(port::kTimerChannel2, 0x12);  // a stray low byte
  pit.write(port::kTimerControl, 0xB6);   // starts over at the low byte
  pit.write(port::kTimerChannel2, 0x34);
  EXPECT_EQ(pit.write(port::kTimerChannel2, 0x12)->divisor, 0x1234u);

  pit.write(port::kTimerControl, 0x96);  // channel 2, low byte only
  EXPECT_EQ(pit.write(port::kTimerChannel2, 0x42)->divisor, 0x42u);
  pit.write(port::kTimerControl, 0xA6);  // channel 2, high byte only
  EXPECT_EQ(pit.write(port::kTimerChannel2, 0x01)->divisor, 0x100u);
  // Bits 7-6 select channel 2 but bits 5-4 are 0, so write() returns before storing anything and
  // the access set by 0xA6 remains.
  EXPECT_FALSE(pit.write(port::kTimerControl, 0x80));  // latch command changes nothing
  EXPECT_EQ(pit.channel(2).access, Pit::Access::high_only);
}

}  // namespace
}  // namespace pc

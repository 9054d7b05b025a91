/*
 * Sends characters through the drill's parts and checks both the music text that is built and the
 * tones that come out. The timing tests set a tempo, send, and then let the rig's clock run on
 * before they read the tones, since sending returns while the notes still sound. A tone is a pair:
 * a number for the pitch or rest, then its length in ticks.
 */
#include "copydrill/drill/character_sending.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "copydrill/drill/program_flow.h"
#include "copydrill/testing/drill_test_rig.h"

namespace copydrill {
namespace {

using ::testing::ElementsAre;

constexpr std::uint16_t kNote50 = 1075;
constexpr std::uint16_t kRest = 2;

// Clears the port log last, so that it holds only what the test itself sends.
struct SendingRig : DrillRig {
  SendingRig() {
    load_table();
    parts.tones.stop_sound();  // as at program start
    machine.port_log().clear();
  }
  const CharacterEntry& entry_of(char character) const {
    return parts.table.entry(character - kCharacterCodeOffset);
  }
  // The tempo must be set before send_character(), which is when the player reads it; building the
  // music stores only a reference to it.
  void send(char character, Real speed) {
    parts.round.tempo = tempo_for_speed(speed);
    parts.sending.build_character_music(entry_of(character));
    parts.sending.send_character();
  }
  void play_out() { machine.sleep_until(machine.now() + pc::seconds(30)); }
};

TEST(CharacterSending, EAtTwentyWordsAMinuteIsOneDotAndItsSilence) {
  SendingRig rig;
  rig.send('E', 20);
  EXPECT_EQ(rig.machine.now(), 0);  // returns while it sounds
  const Text music = rig.parts.round.music;
  // Six characters of "MBMLT=", three of the tempo reference and twelve of one dot text.
  ASSERT_EQ(music.size(), 6u + 3u + 12u);
  EXPECT_EQ(music.substr(0, 6), "MBMLT=");
  EXPECT_EQ(music[6], 4);  // a single-precision real
  EXPECT_EQ(music.substr(9), "L21;N50;P21;");
  rig.play_out();
  EXPECT_THAT(rig.tones(), ElementsAre(std::pair<int, std::int64_t>{kNote50, 36},
                                       std::pair<int, std::int64_t>{kRest, 36}));
}

TEST(CharacterSending, OneTextPerElementDashesForOnes) {
  SendingRig rig;
  const auto elements = [&](char character) {
    rig.parts.sending.build_character_music(rig.entry_of(character));
    return rig.parts.round.music.substr(9);
  };
  EXPECT_EQ(elements('0'), "L7;N50;P21;L7;N50;P21;L7;N50;P21;L7;N50;P21;L7;N50;P21;");
  EXPECT_EQ(elements('5'), "L21;N50;P21;L21;N50;P21;L21;N50;P21;L21;N50;P21;L21;N50;P21;");
  EXPECT_EQ(elements('!'), "L7;N50;P21;L7;N50;P21;L21;N50;P21;L21;N50;P21;L7;N50;P21;L7;N50;P21;");
}

// A dash is a 7th and a dot or silence a 21st of the same length, each cut to whole ticks by
// itself. A dash is therefore not always exactly three dots: at speed 5 it is 443 ticks, while
// three dots make 441.
TEST(CharacterSending, DashAndDotLengthsFollowTheSpeed) {
  struct Case {
    Real speed;
    std::int64_t dash;
    std::int64_t dot;
  };
  for (const Case c :
       {Case{3, 624, 208}, Case{5, 443, 147}, Case{10, 221, 73}, Case{13, 170, 56},
        Case{20, 110, 36}, Case{25, 88, 29}, Case{29, 78, 26}, Case{10.5f, 210, 70}}) {
    SendingRig rig;
    rig.send('N', c.speed);  // dash dot
    rig.play_out();
    EXPECT_THAT(rig.tones(), ElementsAre(std::pair<int, std::int64_t>{kNote50, c.dash},
                                         std::pair<int, std::int64_t>{kRest, c.dot},
                                         std::pair<int, std::int64_t>{kNote50, c.dot},
                                         std::pair<int, std::int64_t>{kRest, c.dot}))
        << "speed " << c.speed;
  }
}

// The second send builds no music, yet plays at tempo 45 with the lengths of speed 5 above. The
// notes already queued keep their 110 and 36 ticks.
TEST(CharacterSending, ATempoChangedBeforeARepeatIsReadWhenTheRepeatPlays) {
  SendingRig rig;
  rig.send('T', 20);
  rig.parts.round.tempo = 45;
  rig.parts.sending.send_character();
  rig.play_out();
  EXPECT_THAT(rig.tones(), ElementsAre(std::pair<int, std::int64_t>{kNote50, 110},
                                       std::pair<int, std::int64_t>{kRest, 36},
                                       std::pair<int, std::int64_t>{kNote50, 443},
                                       std::pair<int, std::int64_t>{kRest, 147}));
}

}  // namespace
}  // namespace copydrill

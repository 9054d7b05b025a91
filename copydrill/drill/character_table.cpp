/*
 * Holds the drill's character data as quoted text records and fills the character table from it.
 * The records travel with the title's vertex records in one list that the console reads item by
 * item, so loading depends on order: rewind, pass through the vertices, then take a pattern and a
 * count for each entry. Picking works on the loaded table, since the counts decide which entries
 * may be drawn.
 */
#include "copydrill/drill/character_table.h"

#include "copydrill/console/numbers/real_conversion.h"

namespace copydrill {
namespace {

// "!" is sent with the comma's pattern and answered with "!"; the comma itself, and the other
// characters with no elements, are never drawn.
constexpr std::array<std::string_view, kCharacterTableSize> kRecords{
    "\"11001100\",6",  // 1 !
    "\"01001000\",6",  // 2 "
    "\"00000000\",0",  // 3 #
    "\"00000000\",0",  // 4 $
    "\"00000000\",0",  // 5 %
    "\"00000000\",0",  // 6 &
    "\"01111000\",6",  // 7 '
    "\"00000000\",0",  // 8 (
    "\"00000000\",0",  // 9 )
    "\"00000000\",0",  // 10 *
    "\"00000000\",0",  // 11 +
    "\"11001100\",0",  // 12 ,
    "\"10001000\",0",  // 13 -
    "\"01010100\",6",  // 14 .
    "\"10010000\",5",  // 15 /
    "\"11111000\",5",  // 16 0
    "\"01111000\",5",  // 17 1
    "\"00111000\",5",  // 18 2
    "\"00011000\",5",  // 19 3
    "\"00001000\",5",  // 20 4
    "\"00000000\",5",  // 21 5
    "\"10000000\",5",  // 22 6
    "\"11000000\",5",  // 23 7
    "\"11100000\",5",  // 24 8
    "\"11110000\",5",  // 25 9
    "\"00000000\",0",  // 26 :
    "\"10101000\",6",  // 27 ;
    "\"00000000\",0",  // 28 <
    "\"10001000\",5",  // 29 =
    "\"00000000\",0",  // 30 >
    "\"00110000\",6",  // 31 ?
    "\"00000000\",0",  // 32 @
    "\"01000000\",2",  // 33 A
    "\"10000000\",4",  // 34 B
    "\"10100000\",4",  // 35 C
    "\"10000000\",3",  // 36 D
    "\"00000000\",1",  // 37 E
    "\"00100000\",4",  // 38 F
    "\"11000000\",3",  // 39 G
    "\"00000000\",4",  // 40 H
    "\"00000000\",2",  // 41 I
    "\"01110000\",4",  // 42 J
    "\"10100000\",3",  // 43 K
    "\"01000000\",4",  // 44 L
    "\"11000000\",2",  // 45 M
    "\"10000000\",2",  // 46 N
    "\"11100000\",3",  // 47 O
    "\"01100000\",4",  // 48 P
    "\"11010000\",4",  // 49 Q
    "\"01000000\",3",  // 50 R
    "\"00000000\",3",  // 51 S
    "\"10000000\",1",  // 52 T
    "\"00100000\",3",  // 53 U
    "\"00010000\",4",  // 54 V
    "\"01100000\",3",  // 55 W
    "\"10010000\",4",  // 56 X
    "\"10110000\",4",  // 57 Y
    "\"11000000\",4",  // 58 Z
};

}  // namespace

std::span<const std::string_view> character_records() {
  return kRecords;
}

// The order here must match the order in which load_character_table reads: an item added, dropped
// or moved shifts every item after it.
std::vector<Text> built_in_data_records() {
  std::vector<Text> records;
  for (const std::string_view record : title_vertex_records()) records.emplace_back(record);
  for (const std::string_view record : character_records()) records.emplace_back(record);
  return records;
}

void load_character_table(CharacterTable& table, Console& console, TitleAnimation& title) {
  console.rewind_data();
  // The title pulls its numbers through this callback, which leaves the read position at the first
  // character record.
  title.load_vertices([&console] {
    Real number = 0;
    console.read_data_item(number);
    return number;
  });
  for (int i = 1; i <= kCharacterTableSize; ++i) {
    CharacterEntry& entry = table.entry(i);
    console.read_data_item(entry.pattern);
    console.read_data_item(entry.element_count);
  }
}

// Draws again whenever it hits an entry with no elements, which keeps the others equally likely
// but uses a varying count of random numbers. At least one entry must have elements, or the loop
// has no end.
int pick_character(const CharacterTable& table, Console& console) {
  for (;;) {
    const Real r = console.next_random();
    // An r of 0 gives entry 1; 0.5 gives 29 + 1 = 30, the empty ">", so another number is drawn.
    const int index =
        static_cast<int>(integer_part(r * static_cast<Real>(kCharacterTableSize))) + 1;
    if (table.entry(index).element_count != 0) return index;
  }
}

}  // namespace copydrill

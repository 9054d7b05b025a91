#include "copydrill/title/title_model.h"

namespace copydrill {
namespace {

// Upper row: bottom y 10, middle 30, top 50. Lower row: bottom -40, middle -20, top 0.
constexpr std::array<std::string_view, kTitleVertexCount> kRecords{
    // K (x -70 to -50): 1 top left, 2 middle left, 3 bottom left, 4 top right, 5 bottom right
    "-70,50,0",
    "-70,30,0",
    "-70,10,0",
    "-50,50,0",
    "-50,10,0",
    // E (x -40 to -20): 6 bottom right, 7 bottom left, 8 middle left, 9 centre, 10 top right,
    // 11 top left
    "-20,10,0",
    "-40,10,0",
    "-40,30,0",
    "-30,30,0",
    "-20,50,0",
    "-40,50,0",
    // L (x -10 to 10): 12 top left, 13 middle left, 14 bottom left, 15 bottom centre,
    // 16 bottom right
    "-10,50,0",
    "-10,30,0",
    "-10,10,0",
    "0,10,0",
    "10,10,0",
    // M (x 20 to 40): 17 bottom left, 18 top left, 19 centre, 20 top right, 21 bottom right
    "20,10,0",
    "20,50,0",
    "30,30,0",
    "40,50,0",
    "40,10,0",
    // A (x 50 to 70): 22 bottom left, 23 middle left, 24 top left, 25 top centre, 26 top right,
    // 27 middle right, 28 bottom right
    "50,10,0",
    "50,30,0",
    "50,50,0",
    "60,50,0",
    "70,50,0",
    "70,30,0",
    "70,10,0",
    // R (x -70 to -50): 29 bottom left, 30 middle left, 31 top left, 32 top right,
    // 33 middle right, 34 bottom right
    "-70,-40,0",
    "-70,-20,0",
    "-70,0,0",
    "-50,0,0",
    "-50,-20,0",
    "-50,-40,0",
    // I (x -40 to -20): 35 top left, 36 top centre, 37 top right, 38 bottom left,
    // 39 bottom centre, 40 bottom right, 41 centre
    "-40,0,0",
    "-30,0,0",
    "-20,0,0",
    "-40,-40,0",
    "-30,-40,0",
    "-20,-40,0",
    "-30,-20,0",
    // S (x -10 to 10): 42 top right, 43 top left, 44 middle left, 45 middle right,
    // 46 bottom right, 47 bottom left
    "10,0,0",
    "-10,0,0",
    "-10,-20,0",
    "10,-20,0",
    "10,-40,0",
    "-10,-40,0",
    // T (x 20 to 40): 48 top left, 49 top centre, 50 top right, 51 centre, 52 bottom centre
    "20,0,0",
    "30,0,0",
    "40,0,0",
    "30,-20,0",
    "30,-40,0",
    // O (x 50 to 70): 53 top left, 54 top right, 55 bottom right, 56 bottom left
    "50,0,0",
    "70,0,0",
    "70,-40,0",
    "50,-40,0",
};

}  // namespace

std::span<const std::string_view> title_vertex_records() {
  return kRecords;
}

}  // namespace copydrill

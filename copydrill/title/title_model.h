#pragma once

#include <array>
#include <span>
#include <string_view>

namespace copydrill {

// The flat wire-frame of KELMARISTO: KELMA above RISTO, each letter on the 3 x 3 lattice of a
// 20 x 40 box, in model units about an origin on the top edge of the lower row.

// Vertices in the model; the loader reads three numbers for each.
inline constexpr int kTitleVertexCount = 56;

// Slots of every coordinate set: 0 (unused) to 60.
inline constexpr int kTitleCoordinateSlots = 61;

struct TitleEdge {
  int first;   // vertex number, from 1; the line is drawn from here
  int second;  // to here
};

// The edges, letter by letter in reading order, each letter's strokes in drawing order.
inline constexpr std::array<TitleEdge, 43> title_edges{{
    // K: stem (stepping over its middle), then the two arms from the middle.
    {1, 3},
    {2, 4},
    {2, 5},
    // E: bottom, lower stem, middle bar; then top and upper stem back to the middle.
    {6, 7},
    {7, 8},
    {8, 9},
    {10, 11},
    {11, 8},
    // L
    {12, 13},
    {13, 14},
    {14, 15},
    {15, 16},
    // M
    {17, 18},
    {18, 19},
    {19, 20},
    {20, 21},
    // A: left side, top, right side (both sides stepping over their middles), then the bar.
    {22, 24},
    {24, 25},
    {25, 26},
    {26, 28},
    {23, 27},
    // R: stem, bowl closed back at the stem's middle, then the leg into that middle.
    {29, 31},
    {31, 32},
    {32, 33},
    {33, 30},
    {34, 30},
    // I: top bar, bottom bar, then the stem down into the bottom bar's middle.
    {35, 37},
    {38, 39},
    {39, 40},
    {36, 41},
    {41, 39},
    // S
    {42, 43},
    {43, 44},
    {44, 45},
    {45, 46},
    {46, 47},
    // T
    {48, 50},
    {49, 51},
    {51, 52},
    // O
    {53, 54},
    {54, 55},
    {55, 56},
    {56, 53},
}};

// The vertex records of the built-in data, vertex 1 first: "x,y,z" in decimal. They come
// before the character records in the data reader's sequence.
std::span<const std::string_view> title_vertex_records();

}  // namespace copydrill

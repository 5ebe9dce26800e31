#pragma once
// The shortest decimal text that reads back as the same float or double,
// as std::to_chars writes it, for the JSON of every report: plain digits
// for zero and for magnitudes from 1e-6 below 1e15 (100000 rather than
// 1e+05), the shortest of plain and exponent form for the rest.

#include <cstddef>

// Room for the longest text of either type.
constexpr size_t kShortestTextSize = 48;

// Writes the text of finite `v` at `d` (kShortestTextSize bytes, no
// closing 0) and returns its length.
size_t shortest_text(float v, char* d);
size_t shortest_text(double v, char* d);

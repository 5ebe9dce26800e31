#pragma once
// The sky view: a full screen drawn from a SKY_STATE in code page 437. On
// the left a polar plot of the sky (north up, east right, the horizon and
// rings at 30 and 60 degrees of elevation, round on cells twice as tall as
// wide) with every tracked satellite as its PRN, bright when it is used in
// the fix; on the right the signal bars sorted by PRN with their scale, the
// fix, position and GPS time, each with the age of its newest report.

#include <cstdint>

#include "display/sky_state.h"

// Centre and radii of the plot in screen cells: a degree of the sky is
// twice as many columns as rows, so the circle looks round.
constexpr int kSkyPlotCol = 24, kSkyPlotRow = 13;
constexpr int kSkyRadiusRows = 10, kSkyRadiusCols = 2 * kSkyRadiusRows;

// The screen cell of a point of the sky at `elev_deg` (0 to 90) and
// `azim_deg` (from north through east), before any nudge that keeps two
// satellites from covering each other.
void sky_plot_cell(double elev_deg, double azim_deg, int* col, int* row);

// Draws the whole view for the clock time `now_ms` (the clock of the
// state's arrival times) on the screen's write page.
void sky_view_draw(const SKY_STATE* s, uint32_t now_ms);

// Milliseconds from `now_ms` until an age the view shows changes its text,
// or -1 when no report has been heard yet.
int sky_view_age_change_ms(const SKY_STATE* s, uint32_t now_ms);

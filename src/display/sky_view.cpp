// The sky view, drawn cell by cell into the screen model.

#include "display/sky_view.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "display/angles.h"
#include "display/report_text.h"
#include "platform/screen.h"

namespace {

// Attributes that still read as intended where only normal, bold and
// reverse video exist: the bright ones turn bold, the others stay normal.
constexpr uint8_t kTitleAttr = 0x1F;    // bright white on blue, as the console's header line
constexpr uint8_t kTextAttr = 0x07;     // light grey
constexpr uint8_t kRingAttr = 0x03;     // cyan
constexpr uint8_t kUsedAttr = 0x0E;     // bright yellow: used in the fix
constexpr uint8_t kTrackedAttr = 0x07;  // light grey: tracked, not used

constexpr uint8_t kHorizonGlyph = 0xF9;  // bullet
constexpr uint8_t kRingGlyph = 0xFA;     // middle dot
constexpr uint8_t kUsedBar = 0xDB;       // full block
constexpr uint8_t kTrackedBar = 0xB1;    // medium shade

// The plot may use columns 1 to kPlotRight of rows 2 to the one above the
// legend; the panel on the right starts at kPanelCol.
constexpr int kPlotTop = 2, kPlotRight = 47;
constexpr int kPanelCol = 50, kPanelWidth = kScreenCols - kPanelCol + 1;

// The signal bars: one row each from kBarTop, then the scale row; below
// them the fix, the position and the GPS time take kPanelBelowRows rows.
constexpr int kBarTop = 3, kPanelBelowRows = 10;
constexpr int kBarCol = kPanelCol + 4, kBarWidth = 20;

// Places tried, in this order, for a PRN whose own place is taken: above
// and below first, since labels side by side would read as one number.
struct NUDGE {
  int dcol_labels;  // in label widths plus a blank
  int drow;
};
constexpr NUDGE kNudges[] = {{0, 0},  {0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1},
                             {1, -1}, {-1, 1}, {1, 1}, {0, -2}, {0, 2}};

// The view's rows: 25, or the 24 a terminal of 24 rows has, with the legend
// on the last of them either way. A taller screen shows the 25 centred.
int view_rows = kScreenRows;

int plot_bottom() { return view_rows - 1; }

// Twelve bars on 25 rows; on 24 the panel gives up one, so that the GPS time
// still fits above the view's last row.
int bar_rows() { return view_rows - kBarTop - kPanelBelowRows; }

// The view's last cell (column 80 of its last row) is never written: writing
// there would move the cursor past the end of the window and scroll it.
bool writable(int col, int row) {
  return col >= 1 && col <= kScreenCols && row >= 1 && row <= view_rows && !(col == kScreenCols && row == view_rows);
}

void put_glyph(int col, int row, uint8_t attr, uint8_t ch) {
  if (!writable(col, row)) return;
  scr_gotoxy(col, row);
  scr_textattr(attr);
  scr_putglyph(ch);
}

void put_text(int col, int row, uint8_t attr, const char* text) {
  for (; *text && writable(col, row); ++text, ++col) put_glyph(col, row, attr, static_cast<uint8_t>(*text));
}

// Cells taken by text and satellites in the plot, so that a PRN never
// covers another or a label.
struct PLOT_CELLS {
  bool taken[kScreenRows + 1][kScreenCols + 2];
};

void put_plot_text(PLOT_CELLS* pc, int col, int row, uint8_t attr, const char* text) {
  put_text(col, row, attr, text);
  if (row < 1 || row > view_rows) return;
  const int end = col + static_cast<int>(std::strlen(text));
  for (int c = col < 1 ? 1 : col; c < end && c <= kScreenCols; ++c) pc->taken[row][c] = true;
}

bool label_fits(const PLOT_CELLS* pc, int start, int row, int width) {
  if (row < kPlotTop || row > plot_bottom() || start < 1 || start + width - 1 > kPlotRight) return false;
  for (int c = start - 1; c <= start + width; ++c) {
    if (c >= 1 && c <= kScreenCols && pc->taken[row][c]) return false;
  }
  return true;
}

void draw_ring(double elev_deg, uint8_t glyph) {
  for (int a = 0; a < 360; ++a) {
    int col, row;
    sky_plot_cell(elev_deg, a, &col, &row);
    put_glyph(col, row, kRingAttr, glyph);
  }
}

// Age of a report kind as text: seconds for ten minutes, then minutes for
// ten hours, then hours. `unit_ms` receives the step at which it changes.
void age_text(char* out, size_t n, const SKY_STATE* s, SKY_KIND kind, uint32_t now_ms, uint32_t* unit_ms) {
  *unit_ms = 0;
  if (!s->heard[kind]) {
    snprintf(out, n, "none yet");
    return;
  }
  const uint32_t age_ms = now_ms - s->heard_ms[kind];
  if (age_ms < 600000u) {
    *unit_ms = 1000;
    snprintf(out, n, "%u s ago", age_ms / 1000u);
  } else if (age_ms < 36000000u) {
    *unit_ms = 60000;
    snprintf(out, n, "%u min ago", age_ms / 60000u);
  } else {
    *unit_ms = 3600000;
    snprintf(out, n, "%u h ago", age_ms / 3600000u);
  }
}

// A panel heading: the title on the left, the age of its report on the right.
void panel_heading(int row, const char* title, const SKY_STATE* s, SKY_KIND kind, uint32_t now_ms) {
  char age[24];
  uint32_t unit;
  age_text(age, sizeof age, s, kind, now_ms, &unit);
  char line[kPanelWidth + 1];
  snprintf(line, sizeof line, "%-*s%*s", kPanelWidth - 1 - static_cast<int>(std::strlen(age)), title,
           static_cast<int>(std::strlen(age)), age);
  put_text(kPanelCol, row, kTextAttr, line);
}

bool finite_level(const SKY_SAT& sat) { return sat.has_level && std::isfinite(sat.level); }

// Angles come as single-precision radians, so the zenith and the horizon
// may come out a hair beyond 90 or 0 degrees; such a satellite is drawn at
// the edge it is at, one further off has no place in the plot.
constexpr double kElevSlack = 0.5;

bool plotted(const SKY_SAT& sat) {
  return sat.tracked && sat.has_look && std::isfinite(sat.azim_deg) && sat.elev_deg >= -kElevSlack &&
         sat.elev_deg <= 90.0 + kElevSlack;
}

double plot_elev(const SKY_SAT& sat) { return sat.elev_deg < 0.0 ? 0.0 : sat.elev_deg > 90.0 ? 90.0 : sat.elev_deg; }

void draw_title() {
  scr_gotoxy(1, 1);
  scr_textattr(kTitleAttr);
  scr_clreol();
  put_text(3, 1, kTitleAttr, "ROWATERM sky view");
  const char* back = "S or Esc: back to the console";
  put_text(kScreenCols - 1 - static_cast<int>(std::strlen(back)), 1, kTitleAttr, back);
}

void draw_plot(const SKY_STATE* s, uint32_t now_ms) {
  PLOT_CELLS pc = {};
  draw_ring(0.0, kHorizonGlyph);
  draw_ring(30.0, kRingGlyph);
  draw_ring(60.0, kRingGlyph);
  put_glyph(kSkyPlotCol, kSkyPlotRow, kRingAttr, '+');

  char line[24];
  line[1] = '\0';
  const struct {
    char letter;
    int col, row;
  } compass[] = {
      {'N', kSkyPlotCol, kSkyPlotRow - kSkyRadiusRows - 1},
      {'S', kSkyPlotCol, kSkyPlotRow + kSkyRadiusRows + 1},
      {'W', kSkyPlotCol - kSkyRadiusCols - 2, kSkyPlotRow},
      {'E', kSkyPlotCol + kSkyRadiusCols + 3, kSkyPlotRow},
  };
  for (const auto& p : compass) {
    line[0] = p.letter;
    put_plot_text(&pc, p.col, p.row, kTextAttr, line);
  }
  uint32_t unit;
  put_plot_text(&pc, 1, kPlotTop, kTextAttr, "Tracking");
  age_text(line, sizeof line, s, kSkyTracking, now_ms, &unit);
  put_plot_text(&pc, 1, kPlotTop + 1, kTextAttr, line);
  put_plot_text(&pc, 1, plot_bottom(), kRingAttr, "rings 30\xF8 60\xF8");

  for (int prn = 1; prn < kSkyPrns; ++prn) {
    const SKY_SAT& sat = s->sat[prn];
    if (!plotted(sat)) continue;
    int col, row;
    sky_plot_cell(plot_elev(sat), sat.azim_deg, &col, &row);
    char label[4];
    const int width = snprintf(label, sizeof label, "%02d", prn);
    // The label reaches from its point towards the centre, so a satellite
    // on the horizon stays inside the circle.
    const int start = col > kSkyPlotCol ? col - (width - 1) : col;
    int at_col = start, at_row = row;
    for (const NUDGE& n : kNudges) {
      const int c = start + n.dcol_labels * (width + 1);
      if (label_fits(&pc, c, row + n.drow, width)) {
        at_col = c;
        at_row = row + n.drow;
        break;
      }
    }
    put_plot_text(&pc, at_col, at_row, sky_used(s, static_cast<uint8_t>(prn)) ? kUsedAttr : kTrackedAttr, label);
  }
}

// The full scale of the bars: the highest level rounded up to tens, at
// least 10.
int bar_scale(const SKY_STATE* s) {
  float top = 0.0f;
  for (const SKY_SAT& sat : s->sat) {
    if (sat.tracked && finite_level(sat) && sat.level > top) top = sat.level;
  }
  const double tens = std::ceil(top / 10.0);
  return tens > 1.0 ? (tens < 100000.0 ? static_cast<int>(tens) * 10 : 1000000) : 10;
}

void draw_signals(const SKY_STATE* s, uint32_t now_ms) {
  panel_heading(kBarTop - 1, "Signal levels", s, kSkySignals, now_ms);
  const int scale = bar_scale(s);
  int tracked = 0;
  for (const SKY_SAT& sat : s->sat) tracked += sat.tracked;
  // With more satellites than rows, the last row counts the ones left out.
  const int shown = tracked > bar_rows() ? bar_rows() - 1 : tracked;
  int row = kBarTop;
  for (int prn = 1; prn < kSkyPrns && row < kBarTop + shown; ++prn) {
    const SKY_SAT& sat = s->sat[prn];
    if (!sat.tracked) continue;
    const bool used = sky_used(s, static_cast<uint8_t>(prn));
    const uint8_t attr = used ? kUsedAttr : kTrackedAttr;
    char text[kPanelWidth + 1];
    snprintf(text, sizeof text, "%3d", prn);
    put_text(kPanelCol, row, attr, text);
    if (finite_level(sat)) {
      const double filled = std::round(sat.level / scale * kBarWidth);
      const int cells = filled < 0 ? 0 : filled > kBarWidth ? kBarWidth : static_cast<int>(filled);
      for (int i = 0; i < cells; ++i) put_glyph(kBarCol + i, row, attr, used ? kUsedBar : kTrackedBar);
      snprintf(text, sizeof text, "%6.1f", sat.level);
    } else {
      snprintf(text, sizeof text, "%6s", "--");
    }
    text[6] = '\0';
    put_text(kBarCol + kBarWidth, row, kTextAttr, text);
    ++row;
  }
  if (tracked > shown) {
    char more[kPanelWidth + 1];
    snprintf(more, sizeof more, "    and %d more", tracked - shown);
    put_text(kPanelCol, row, kTextAttr, more);
  }
  // The scale under the bars: 0, half and full.
  char axis[kBarWidth + 1];
  std::memset(axis, ' ', kBarWidth);
  axis[kBarWidth] = '\0';
  axis[0] = '0';
  char num[12];
  const int half_len = snprintf(num, sizeof num, "%d", scale / 2);
  std::memcpy(axis + kBarWidth / 2 - half_len / 2, num, static_cast<size_t>(half_len));
  const int full_len = snprintf(num, sizeof num, "%d", scale);
  std::memcpy(axis + kBarWidth - full_len, num, static_cast<size_t>(full_len));
  put_text(kBarCol, kBarTop + bar_rows(), kTextAttr, axis);
}

// The minutes keep the decimals the console shows for the report that gave
// the position: 3 for the single-precision 0x4A, 5 for 0x84, 6 for 0x8F-20.
int minute_places(uint8_t code) {
  switch (code) {
    case 0x4A:
      return 3;
    case 0x84:
      return 5;
    default:
      return 6;
  }
}

void draw_fix(const SKY_STATE* s, uint32_t now_ms) {
  const int top = kBarTop + bar_rows() + 1;
  // Room for any values; put_text cuts the line at the screen's edge.
  char text[80];
  panel_heading(top, "Fix", s, kSkySelection, now_ms);
  if (s->heard[kSkySelection]) {
    snprintf(text, sizeof text, "%d-D, %s; %d satellite%s used", s->ndim - 1, s->manual_mode ? "Manual" : "Auto",
             s->nused, s->nused == 1 ? "" : "s");
    put_text(kPanelCol, top + 1, kTextAttr, text);
    snprintf(text, sizeof text, "PDOP %6.2f   HDOP %6.2f", s->pdop, s->hdop);
    put_text(kPanelCol, top + 2, kTextAttr, text);
    snprintf(text, sizeof text, "VDOP %6.2f   TDOP %6.2f", s->vdop, s->tdop);
    put_text(kPanelCol, top + 3, kTextAttr, text);
  }

  panel_heading(top + 4, "Position", s, kSkyPosition, now_ms);
  if (s->heard[kSkyPosition]) {
    const DEG_MIN la = deg_min(s->lat_deg, 'N', 'S');
    const DEG_MIN lo = deg_min(s->lon_deg, 'E', 'W');
    const int places = minute_places(s->position_code);
    snprintf(text, sizeof text, "Lat    %2d:%0*.*f %c", la.deg, places + 3, places, la.min, la.hemisphere);
    put_text(kPanelCol, top + 5, kTextAttr, text);
    snprintf(text, sizeof text, "Lon   %3d:%0*.*f %c", lo.deg, places + 3, places, lo.min, lo.hemisphere);
    put_text(kPanelCol, top + 6, kTextAttr, text);
    snprintf(text, sizeof text, "Height %11.2f m", s->alt_m);
    put_text(kPanelCol, top + 7, kTextAttr, text);
  }

  panel_heading(top + 8, "GPS time", s, kSkyTime, now_ms);
  if (s->heard[kSkyTime]) {
    snprintf(text, sizeof text, "%s week %d", show_time(s->time_of_week), s->week_num);
    put_text(kPanelCol, top + 9, kTextAttr, text);
  }
}

void draw_legend() {
  int col = 1;
  const struct {
    const char* text;
    uint8_t attr;
  } parts[] = {{"in fix", kUsedAttr}, {" / ", kTextAttr}, {"tracked", kTrackedAttr}};
  for (const auto& p : parts) {
    put_text(col, view_rows, p.attr, p.text);
    col += static_cast<int>(std::strlen(p.text));
  }
}

}  // namespace

void sky_plot_cell(double elev_deg, double azim_deg, int* col, int* row) {
  const double r = (90.0 - elev_deg) / 90.0;
  const double a = azim_deg * kRadPerDeg;
  *col = kSkyPlotCol + static_cast<int>(std::lround(r * kSkyRadiusCols * std::sin(a)));
  *row = kSkyPlotRow - static_cast<int>(std::lround(r * kSkyRadiusRows * std::cos(a)));
}

void sky_view_draw(const SKY_STATE* s, uint32_t now_ms) {
  view_rows = scr_rows() < kScreenRows ? scr_rows() : kScreenRows;
  scr_window(1, 1, kScreenCols, view_rows);
  scr_textattr(kTextAttr);
  scr_clrscr();
  draw_title();
  draw_plot(s, now_ms);
  draw_signals(s, now_ms);
  draw_fix(s, now_ms);
  draw_legend();
  // The cursor waits in the one cell the view never uses.
  scr_gotoxy(kScreenCols, view_rows);
}

int sky_view_age_change_ms(const SKY_STATE* s, uint32_t now_ms) {
  int soonest = -1;
  for (int k = 0; k < kSkyKinds; ++k) {
    char text[24];
    uint32_t unit;
    age_text(text, sizeof text, s, static_cast<SKY_KIND>(k), now_ms, &unit);
    if (unit == 0) continue;
    const uint32_t age_ms = now_ms - s->heard_ms[k];
    const int wait = static_cast<int>(unit - age_ms % unit);
    if (soonest < 0 || wait < soonest) soonest = wait;
  }
  return soonest;
}

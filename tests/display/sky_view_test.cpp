// The sky view drawn from plain states: the empty view, where satellites
// land in the plot, the signal bars and their scale, the fix panel, the
// ages, and values no receiver should send.

#include "display/sky_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "display/angles.h"
#include "platform/headless.h"
#include "platform/screen.h"
#include "platform/screen_rows.h"
#include "platform/terminal.h"

namespace {

constexpr uint32_t kNow = 50000;
constexpr uint8_t kUsedAttr = 0x0E, kTrackedAttr = 0x07;
constexpr int kPlotBottomRow = 24;

// The view of a state that has heard nothing yet.
const std::vector<std::string> kEmptyView = {
    "  ROWATERM sky view                              S or Esc: back to the console",
    "Tracking               N                         Signal levels         none yet",
    "none yet         ∙∙∙∙∙∙∙∙∙∙∙∙∙",
    "             ∙∙∙∙             ∙∙∙∙",
    "          ∙∙∙                     ∙∙∙",
    "        ∙∙∙         ·······         ∙∙∙",
    "      ∙∙∙       ·····     ·····       ∙∙∙",
    "     ∙∙      ···               ···      ∙∙",
    "    ∙∙      ··                   ··      ∙∙",
    "    ∙      ··      ·········      ··      ∙",
    "   ∙∙     ··     ···       ···     ··     ∙∙",
    "   ∙      ·     ··           ··     ·      ∙",
    " W ∙      ·     ·      +      ·     ·      ∙  E",
    "   ∙      ·     ··           ··     ·      ∙",
    "   ∙∙     ··     ···       ···     ··     ∙∙         0         5       10",
    "    ∙      ··      ·········      ··      ∙      Fix                   none yet",
    "    ∙∙      ··                   ··      ∙∙",
    "     ∙∙      ···               ···      ∙∙",
    "      ∙∙∙       ·····     ·····       ∙∙∙",
    "        ∙∙∙         ·······         ∙∙∙          Position              none yet",
    "          ∙∙∙                     ∙∙∙",
    "             ∙∙∙∙             ∙∙∙∙",
    "                 ∙∙∙∙∙∙∙∙∙∙∙∙∙",
    "rings 30° 60°          S                         GPS time              none yet",
    "in fix / tracked",
};

// The plot's part of screen row `row`, as bytes.
std::string plot_row(int row) { return row_text(row).substr(0, 48); }

struct SAT {
  uint8_t prn;
  float elev_deg, azim_deg;
  bool used;
};

class SkyView : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  // A fresh start, for the test and for each row of a cases[] table.
  void start() {
    headless_open();
    sky_clear(&s);
  }

  // Tracks `sats` (all heard at kNow), with the used ones in the fix.
  void track(const std::vector<SAT>& sats) {
    std::vector<uint8_t> used;
    for (const SAT& t : sats) {
      sky_note_tracking(&s, kNow, t.prn, 1, 40.0f, static_cast<float>(t.elev_deg * kRadPerDeg),
                        static_cast<float>(t.azim_deg * kRadPerDeg));
      if (t.used) used.push_back(t.prn);
    }
    sky_note_selection(&s, kNow, false, static_cast<uint8_t>(used.size()), 4, used.data(), 1, 1, 1, 1);
  }

  static SKY_STATE s;
};

SKY_STATE SkyView::s;

TEST_F(SkyView, EmptyViewIsThePlotFrameAndNothingHeard) {
  sky_view_draw(&s, kNow);
  EXPECT_EQ(screen_glyphs(), kEmptyView);
  EXPECT_TRUE(row_attr_is(1, 0x1F)) << "the title row is bright white on blue";
  EXPECT_EQ(scr_attr(24, 13), 0x03) << "the zenith mark is drawn in the ring colour";
  EXPECT_EQ(scr_char(kScreenCols, kScreenRows), ' ') << "the last cell would scroll the page";
}

// On a terminal of 24 rows the view keeps its plot and its legend: the
// legend takes row 24 beside the plot's south, the rings' key moves up
// beside the horizon, and the panel gives up one bar row so that the GPS
// time still fits.
TEST_F(SkyView, TwentyFourRowsHoldThePlotThePanelAndTheLegend) {
  const std::vector<std::string> kEmptyView24 = {
      "  ROWATERM sky view                              S or Esc: back to the console",
      "Tracking               N                         Signal levels         none yet",
      "none yet         ∙∙∙∙∙∙∙∙∙∙∙∙∙",
      "             ∙∙∙∙             ∙∙∙∙",
      "          ∙∙∙                     ∙∙∙",
      "        ∙∙∙         ·······         ∙∙∙",
      "      ∙∙∙       ·····     ·····       ∙∙∙",
      "     ∙∙      ···               ···      ∙∙",
      "    ∙∙      ··                   ··      ∙∙",
      "    ∙      ··      ·········      ··      ∙",
      "   ∙∙     ··     ···       ···     ··     ∙∙",
      "   ∙      ·     ··           ··     ·      ∙",
      " W ∙      ·     ·      +      ·     ·      ∙  E",
      "   ∙      ·     ··           ··     ·      ∙         0         5       10",
      "   ∙∙     ··     ···       ···     ··     ∙∙     Fix                   none yet",
      "    ∙      ··      ·········      ··      ∙",
      "    ∙∙      ··                   ··      ∙∙",
      "     ∙∙      ···               ···      ∙∙",
      "      ∙∙∙       ·····     ·····       ∙∙∙        Position              none yet",
      "        ∙∙∙         ·······         ∙∙∙",
      "          ∙∙∙                     ∙∙∙",
      "             ∙∙∙∙             ∙∙∙∙",
      "rings 30° 60°    ∙∙∙∙∙∙∙∙∙∙∙∙∙                   GPS time              none yet",
      "in fix / tracked       S",
  };
  scr_set_rows(24);
  sky_view_draw(&s, kNow);
  EXPECT_EQ(screen_glyphs(), kEmptyView24);
  EXPECT_EQ(scr_char(kScreenCols, 24), ' ') << "the last cell would scroll the page";
  sky_note_time(&s, kNow, 3600.0f, 2345);
  sky_view_draw(&s, kNow);
  EXPECT_NE(row_text(24).find("week 2345"), std::string::npos) << row_text(24);
  // A taller screen draws the 25 rows of the view, which the terminal
  // centres; the rows below stay blank.
  scr_set_rows(40);
  sky_clear(&s);
  sky_view_draw(&s, kNow);
  const std::vector<std::string> tall = screen_glyphs();
  EXPECT_EQ(std::vector<std::string>(tall.begin(), tall.begin() + kScreenRows), kEmptyView);
  for (int r = kScreenRows + 1; r <= 40; ++r) EXPECT_EQ(tall[r - 1], "") << "row " << r;
}

struct GEOMETRY {
  const char* name;
  std::vector<SAT> sats;
  struct LABEL {
    int col, row;
    const char* text;
    uint8_t attr;
  };
  std::vector<LABEL> labels;  // where each PRN is drawn; the plot is unchanged elsewhere
};

TEST_F(SkyView, SatellitesLandAtTheirAzimuthAndElevation) {
  // The frame with a tracking report heard at kNow but no satellite shown.
  sky_note_tracking(&s, kNow, 99, 0, 0, 0, 0);
  sky_view_draw(&s, kNow);
  std::vector<std::string> frame;
  for (int r = 2; r <= kPlotBottomRow; ++r) frame.push_back(plot_row(r));

  const GEOMETRY cases[] = {
      {"zenith", {{7, 90, 0, true}}, {{24, 13, "07", kUsedAttr}}},
      {"north horizon", {{7, 0, 0, false}}, {{24, 3, "07", kTrackedAttr}}},
      // Single-precision radians put the horizon a hair off; it is still drawn there.
      {"a hair below the horizon", {{7, -0.2f, 0, false}}, {{24, 3, "07", kTrackedAttr}}},
      // East of the centre a label ends on its point, so it stays inside the horizon.
      {"east horizon", {{7, 0, 90, false}}, {{43, 13, "07", kTrackedAttr}}},
      {"south horizon", {{7, 0, 180, false}}, {{24, 23, "07", kTrackedAttr}}},
      {"west horizon", {{7, 0, 270, false}}, {{4, 13, "07", kTrackedAttr}}},
      {"30 degrees north-east", {{12, 30, 45, true}}, {{32, 8, "12", kUsedAttr}}},
      {"60 degrees south-west", {{31, 60, 225, false}}, {{19, 15, "31", kTrackedAttr}}},
      // The second PRN in the same cell moves up a row; both stay readable.
      {"two in the same cell",
       {{3, 45, 45, true}, {14, 45, 45, false}},
       {{30, 9, "03", kUsedAttr}, {30, 8, "14", kTrackedAttr}}},
      {"three in the same cell",
       {{3, 45, 45, false}, {14, 45, 45, false}, {22, 45, 45, false}},
       {{30, 9, "03", kTrackedAttr}, {30, 8, "14", kTrackedAttr}, {30, 10, "22", kTrackedAttr}}},
      // Labels side by side would read as one number, so one moves.
      {"neighbours in one row",
       {{3, 45, 45, false}, {14, 34, 45, false}},
       {{30, 9, "03", kTrackedAttr}, {32, 8, "14", kTrackedAttr}}},
      {"a three-digit PRN", {{135, 90, 0, false}}, {{24, 13, "135", kTrackedAttr}}},
  };
  for (const GEOMETRY& c : cases) {
    start();
    sky_note_tracking(&s, kNow, 99, 0, 0, 0, 0);
    track(c.sats);
    sky_view_draw(&s, kNow);
    std::vector<std::string> want = frame;
    for (const auto& l : c.labels) want[l.row - 2].replace(l.col - 1, std::strlen(l.text), l.text);
    for (int r = 2; r <= kPlotBottomRow; ++r) EXPECT_EQ(plot_row(r), want[r - 2]) << c.name << ", row " << r;
    for (const auto& l : c.labels) {
      for (int i = 0; l.text[i]; ++i) EXPECT_EQ(scr_attr(l.col + i, l.row), l.attr) << c.name << ": " << l.text;
      // Without colours (NO_COLOR) a satellite in the fix is bold, the others normal.
      const TERM_STYLE plain = terminal_style(scr_attr(l.col, l.row), 0, 0);
      EXPECT_EQ(plain.bold, l.attr == kUsedAttr) << c.name << ": " << l.text;
      EXPECT_FALSE(plain.reverse) << c.name << ": " << l.text;
    }
  }
}

TEST_F(SkyView, PlotCellIsRoundOnCellsTwiceAsTallAsWide) {
  int col, row;
  sky_plot_cell(0, 90, &col, &row);
  EXPECT_EQ(col - kSkyPlotCol, 2 * kSkyRadiusRows);
  EXPECT_EQ(row, kSkyPlotRow);
  sky_plot_cell(0, 0, &col, &row);
  EXPECT_EQ(col, kSkyPlotCol);
  EXPECT_EQ(kSkyPlotRow - row, kSkyRadiusRows);
  sky_plot_cell(30, 180, &col, &row);
  EXPECT_EQ(row - kSkyPlotRow, std::lround(kSkyRadiusRows * 2.0 / 3.0));
}

TEST_F(SkyView, SignalBarsSortedByPrnWithTheirScale) {
  const uint8_t prns[] = {30, 4, 17};
  const float levels[] = {45.0f, 12.5f, 50.0f};
  sky_note_signals(&s, kNow - 3000, 3, prns, levels);
  const uint8_t used[] = {17};
  sky_note_selection(&s, kNow, true, 1, 3, used, 2.5f, 1.25f, 2.0f, 1.5f);
  sky_view_draw(&s, kNow);
  EXPECT_EQ(row_glyphs(2, 50), "Signal levels          3 s ago");
  EXPECT_EQ(row_glyphs(3, 50), "  4 ▒▒▒▒▒                 12.5");
  EXPECT_EQ(row_glyphs(4, 50), " 17 ████████████████████  50.0");
  EXPECT_EQ(row_glyphs(5, 50), " 30 ▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒    45.0");
  EXPECT_EQ(row_glyphs(6, 50), "") << "no fourth bar";
  EXPECT_EQ(row_glyphs(15, 50), "    0        25       50");
  EXPECT_EQ(scr_attr(54, 4), kUsedAttr) << "the used satellite's bar is bright";
  EXPECT_EQ(scr_attr(54, 5), kTrackedAttr);
  EXPECT_EQ(row_glyphs(17, 50), "2-D, Manual; 1 satellite used");
  EXPECT_EQ(row_glyphs(18, 50), "PDOP   2.50   HDOP   1.25");
  EXPECT_EQ(row_glyphs(19, 50), "VDOP   2.00   TDOP   1.50");
  // Tracking status was never asked for, so nothing is plotted.
  EXPECT_EQ(row_text(3).substr(0, 9), "none yet ");
}

TEST_F(SkyView, MoreSatellitesThanRowsAreCounted) {
  uint8_t prns[15];
  float levels[15];
  for (int i = 0; i < 15; ++i) {
    prns[i] = static_cast<uint8_t>(i + 1);
    levels[i] = 5.0f;
  }
  sky_note_signals(&s, kNow, 15, prns, levels);
  sky_view_draw(&s, kNow);
  EXPECT_EQ(row_glyphs(13, 50), " 11 ▒▒▒▒▒▒▒▒▒▒             5.0");
  EXPECT_EQ(row_glyphs(14, 50), "    and 4 more");
  EXPECT_EQ(row_glyphs(15, 50), "    0         5       10");
}

TEST_F(SkyView, PositionAndTimeInTheConsolesFormats) {
  sky_note_position(&s, kNow - 61000, 0x84, -33.5 * kRadPerDeg, -70.25 * kRadPerDeg, -12.5);
  sky_note_time(&s, kNow - 700000, 86400.0f + 2 * 3600 + 3 * 60 + 4.5f, 2100);
  sky_view_draw(&s, kNow);
  EXPECT_EQ(row_glyphs(20, 50), "Position              61 s ago");
  EXPECT_EQ(row_glyphs(21, 50), "Lat    33:30.00000 S");
  EXPECT_EQ(row_glyphs(22, 50), "Lon    70:15.00000 W");
  EXPECT_EQ(row_glyphs(23, 50), "Height      -12.50 m");
  EXPECT_EQ(row_glyphs(24, 50), "GPS time            11 min ago");
  EXPECT_EQ(row_glyphs(25, 50), " Mon 02:03:04.50    week 2100");
}

TEST_F(SkyView, AgesGrowAndTellWhenTheirTextChanges) {
  EXPECT_EQ(sky_view_age_change_ms(&s, kNow), -1) << "nothing heard, nothing to change";
  const uint8_t prn = 5;
  const float level = 10.0f;
  sky_note_signals(&s, kNow, 1, &prn, &level);
  EXPECT_EQ(sky_view_age_change_ms(&s, kNow), 1000);
  EXPECT_EQ(sky_view_age_change_ms(&s, kNow + 12300), 700);
  sky_view_draw(&s, kNow + 12300);
  EXPECT_EQ(row_glyphs(2, 50), "Signal levels         12 s ago");
  // Past ten minutes the text counts minutes and changes once a minute.
  EXPECT_EQ(sky_view_age_change_ms(&s, kNow + 600000), 60000);
  sky_view_draw(&s, kNow + 36000000);
  EXPECT_EQ(row_glyphs(2, 50), "Signal levels         10 h ago");
}

TEST_F(SkyView, ValuesNoReceiverShouldSendStayInTheirPlaces) {
  const float nan = std::nanf("");
  sky_note_tracking(&s, kNow, 1, 1, nan, nan, 0.0f);                            // no place at all
  sky_note_tracking(&s, kNow, 2, 1, 1e30f, static_cast<float>(-5 * kRadPerDeg), 0.0f);  // below the horizon
  sky_note_tracking(&s, kNow, 3, 1, -4.0f, static_cast<float>(95 * kRadPerDeg), 0.0f);  // past the zenith
  sky_note_tracking(&s, kNow, 4, 1, 20.0f, 0.0f, 1e9f);                          // azimuth of many turns
  sky_note_selection(&s, kNow, false, 0, 0, nullptr, nan, 1e30f, -1.0f, 0.0f);
  sky_note_position(&s, kNow, 0x8F, nan, 1e300, 1e300);
  sky_view_draw(&s, kNow);
  const std::vector<std::string> shown = screen_glyphs();
  for (int r = 2; r <= kPlotBottomRow; ++r) {
    EXPECT_EQ(plot_row(r).find("01"), std::string::npos) << "a satellite without a place is plotted, row " << r;
    EXPECT_EQ(plot_row(r).find("02"), std::string::npos) << "a satellite below the horizon is plotted, row " << r;
    EXPECT_EQ(plot_row(r).find("03"), std::string::npos) << "elevation past 90, row " << r;
  }
  int found = 0;
  for (int r = 2; r <= kPlotBottomRow; ++r) found += plot_row(r).find("04") != std::string::npos;
  EXPECT_EQ(found, 1) << "an azimuth of many turns is still a place in the sky";
  // Every bar keeps within its 20 cells and the page never scrolled.
  EXPECT_EQ(shown[0], kEmptyView[0]);
  EXPECT_EQ(row_glyphs(4, 50).substr(0, 4), "  2 ");
  EXPECT_EQ(row_glyphs(5, 50), "  3                       -4.0");
  EXPECT_EQ(scr_char(kScreenCols, kScreenRows), ' ');
  EXPECT_EQ(row_glyphs(17, 50), "-1-D, Auto; 0 satellites used");
}

}  // namespace

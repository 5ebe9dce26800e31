#include "tools/track.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "display/gps_clock.h"
#include "protocol/unpack.h"
#include "stats/fix_stream.h"

namespace {

constexpr size_t kOutSize = 1 << 16;
constexpr size_t kPointSize = 512;

TRACK_FORMAT format;
void (*write_out)(const char*, size_t);
char out[kOutSize];
size_t out_len;
ROWAPKT rpt;
double from_s, to_s;
long points, unwritten;

void put(const char* s, size_t n) {
  // Flushing makes room only for a piece no longer than kOutSize; longer ones would overrun `out`.
  // Points stay below kPointSize.
  if (out_len + n > kOutSize) track_flush();
  std::memcpy(out + out_len, s, n);
  out_len += n;
}

void put_str(const char* s) { put(s, std::strlen(s)); }

const char* mode_name(FIX_MODE m) { return m == FIX_3D ? "3d" : m == FIX_2D ? "2d" : "none"; }

// A value of the point's selection as text, empty when it is not known.
void number_text(double v, const char* fmt, char* s, size_t n) {
  if (std::isfinite(v))
    snprintf(s, n, fmt, v);
  else
    s[0] = '\0';
}

void write_point(const FIX_POINT& p) {
  if (!(p.gps_s >= from_s && p.gps_s < to_s)) return;
  char utc[40];
  if (!gps_to_iso_utc(p.week, p.tow, p.utc_offset, utc, sizeof utc)) return;
  char ele[32], svs[12] = "", pdop[16] = "", hdop[16] = "";
  number_text(p.height_m, "%.3f", ele, sizeof ele);
  if (p.have_selection) {
    if (p.svs_used >= 0) snprintf(svs, sizeof svs, "%d", p.svs_used);
    number_text(p.pdop, "%.2f", pdop, sizeof pdop);
    number_text(p.hdop, "%.2f", hdop, sizeof hdop);
  }
  char line[kPointSize];
  int n;
  if (format == TRACK_GPX) {
    // The children in the order of the GPX 1.1 schema's point type: ele,
    // time, src, fix, sat, hdop, pdop.
    n = snprintf(line, sizeof line, "      <trkpt lat=\"%.9f\" lon=\"%.9f\">", p.lat_deg, p.lon_deg);
    if (ele[0]) n += snprintf(line + n, sizeof line - n, "<ele>%s</ele>", ele);
    n += snprintf(line + n, sizeof line - n, "<time>%s</time><src>%s</src>", utc, p.source);
    if (p.have_selection) n += snprintf(line + n, sizeof line - n, "<fix>%s</fix>", mode_name(p.mode));
    if (svs[0]) n += snprintf(line + n, sizeof line - n, "<sat>%s</sat>", svs);
    if (hdop[0]) n += snprintf(line + n, sizeof line - n, "<hdop>%s</hdop>", hdop);
    if (pdop[0]) n += snprintf(line + n, sizeof line - n, "<pdop>%s</pdop>", pdop);
    n += snprintf(line + n, sizeof line - n, "</trkpt>\n");
  } else {
    n = snprintf(line, sizeof line, "%s,%.9f,%.9f,%s,%s,%s,%s,%s,%s\n", utc, p.lat_deg, p.lon_deg, ele, p.source,
                 p.have_selection ? mode_name(p.mode) : "", svs, pdop, hdop);
  }
  // A point that does not fit its line is left out and counted with the
  // bad positions, never counted as written.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof line) {
    ++unwritten;
    return;
  }
  put(line, static_cast<size_t>(n));
  ++points;
}

const FIX_SINK kSink = {write_point, nullptr};

}  // namespace

void track_start(TRACK_FORMAT fmt, void (*write)(const char*, size_t), double from, double to) {
  format = fmt;
  write_out = write;
  out_len = 0;
  from_s = from;
  to_s = to;
  points = unwritten = 0;
  fixes_start(&kSink);
  track_new_stream(nullptr);
  if (format == TRACK_GPX) {
    put_str(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gpx version=\"1.1\" creator=\"rowadump\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
        "  <trk>\n"
        "    <trkseg>\n");
  } else {
    // fix, svs_used, pdop and hdop are of the latest satellite selection,
    // empty when none came shortly before the fix.
    put_str("utc,lat_deg,lon_deg,height_m,source_id,fix,svs_used,pdop,hdop\n");
  }
}

void track_new_stream(const char*) {
  std::memset(&rpt, 0, sizeof rpt);
  fixes_new_stream();
}

void track_feed(const uint8_t* bytes, size_t n) { fixes_bytes(&rpt, bytes, n); }

// Leaves the pending point unwritten, as a later report may still replace it.
void track_flush() {
  if (out_len) write_out(out, out_len);
  out_len = 0;
}

TRACK_COUNTS track_finish() {
  const FIX_COUNTS c = fixes_finish();
  if (format == TRACK_GPX) put_str("    </trkseg>\n  </trk>\n</gpx>\n");
  track_flush();
  return TRACK_COUNTS{points, c.no_time, c.bad_position + unwritten};
}

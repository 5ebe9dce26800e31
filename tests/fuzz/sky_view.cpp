// The sky view fed by any reports of the kinds it follows, through the
// formatters and the console's own observer, and drawn after each one at a
// clock that moves on by what the input says. Whatever the values, the view
// keeps to the screen: the title row stands (nothing scrolled the page) and
// the last cell, which would scroll it, stays blank.
//
// Input: records of a selector byte (report kind in the low 3 bits, clock
// step in the rest), a length byte and that many data bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "control/sky_session.h"
#include "display/report_text.h"
#include "display/sky_view.h"
#include "fuzz/fuzz_check.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "protocol/packet.h"

namespace {

constexpr uint8_t kCodes[8] = {0x5C, 0x47, 0x6D, 0x4A, 0x84, 0x8F, 0x41, 0x5C};
constexpr char kTitle[] = "  ROWATERM sky view";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static char text[kOutbufSize];
  scr_init(0x07);
  scr_show_page(kViewPage);
  sky_view_start();
  uint32_t now = 1000;
  for (size_t i = 0; i + 2 <= size;) {
    const uint8_t selector = data[i];
    size_t len = data[i + 1];
    i += 2;
    if (len > size - i) len = size - i;
    ROWAPKT p{};
    p.code = kCodes[selector & 7];
    p.len = static_cast<int16_t>(len);
    std::memcpy(p.buf, data + i, len);
    i += len;
    // The superpacket is followed as 0x8F-20 only.
    if (p.code == 0x8F && p.len > 0) p.buf[0] = 0x20;
    now += (selector >> 3) * 4999u;
    clock_set_fake(true, now, 0);
    rpt_packet(&p, text, text + sizeof text);

    scr_write_page(kViewPage);
    sky_view_draw(sky_view_state(), now);
    scr_write_page(kConsolePage);
    char row[kScreenCols + 1];
    scr_row_text(1, row);
    fuzz_check(std::strncmp(row, kTitle, sizeof kTitle - 1) == 0, "the title row moved");
    fuzz_check(scr_char(kScreenCols, kScreenRows) == ' ', "the last cell was written");
  }
  sky_view_stop();
  clock_set_fake(false, 0, 0);
  return 0;
}

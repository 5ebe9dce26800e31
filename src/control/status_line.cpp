// The status line: one row drawn straight into the screen model, outside
// both windows, from state the rest of the program already keeps.

#include "control/status_line.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "commands/keystrokes.h"
#include "console/windows.h"
#include "console/pc_port.h"
#include "control/routing.h"
#include "control/serial_io.h"
#include "platform/clock.h"
#include "rawlog/rawlog.h"
#include "serial/serial.h"

constexpr uint32_t kRedrawIntervalMs = 1000;
constexpr uint32_t kSecondMs = 1000;
constexpr uint16_t kFirstSuperpacketReply = 0x100;
// Items are joined by a vertical line (code page 437 0xB3) between blanks.
constexpr char kSeparator[] = " \xB3 ";
constexpr int kSeparatorLen = sizeof kSeparator - 1;
constexpr int kItemSize = kDevicePathSize;
constexpr int kKeySize = 6 * kItemSize;
constexpr char kEllipsis[] = "...";

// The items in the order they stand on the line.
enum { kDeviceItem, kSettingsItem, kLinkItem, kCountsItem, kLogItem, kRepeatItem, kItemCount };

// Which items go first when the line is too long: the lowest rank first.
// The link state and the device are never dropped; the device is cut to
// kDeviceShort columns once the hint is gone, which always leaves room.
static constexpr int kKeepRank[kItemCount] = {7, 2, 7, 4, 5, 3};
static constexpr int kLastDroppableRank = 5;
static constexpr int kDeviceShort = 24;
// The repeat item's place shows this hint while no repeat query runs; it
// goes before anything else.
static constexpr char kIdleHint[] = "S: sky view";
static constexpr int kHintRank = 1;

struct LINE_ITEMS {
  char text[kItemCount][kItemSize];
  int rank[kItemCount];
};

static bool enabled = true;
static bool suspended = false;
static bool drawn = false;
static bool redraw_held = false;
static char drawn_text[kScreenCols + 1];
static char drawn_key[kKeySize];
static uint32_t drawn_ms;
static uint32_t seen_rx;
static uint32_t last_rx_ms;
// The calendar time when the silence began, for "no data since".
static time_t last_rx_time;

void status_line_reset() {
  enabled = true;
  suspended = false;
  drawn = false;
  redraw_held = false;
  seen_rx = serial_rx_count();
  last_rx_ms = clock_ms();
  last_rx_time = clock_now();
}

void status_line_enable(bool on) { enabled = on; }

void status_line_moved() { drawn = false; }

void status_line_suspend(bool s) {
  suspended = s;
  if (!s) drawn = false;
}

// Milliseconds since a byte last arrived; while the device is not
// connected the count starts afresh, so after a reopen it counts from then.
static uint32_t quiet_ms(uint32_t now) {
  const uint32_t rx = serial_rx_count();
  if (rx != seen_rx || !serial_connected()) {
    seen_rx = rx;
    last_rx_ms = now;
    last_rx_time = clock_now();
  }
  return now - last_rx_ms;
}

// "9600 8-O-1": speed, data bits, parity letter, stop bits.
static void settings_text(char* out, size_t n) {
  const char parity = pdef.parity_code == 8 ? 'O' : pdef.parity_code == 24 ? 'E' : 'N';
  snprintf(out, n, "%ld %d-%c-%d", baud_speed(pdef.baud_code), pdef.databits + 5, parity, pdef.stopbits + 1);
}

// A byte count in the units people read sizes in: 512 B, 12.3 kB, 4.5 MB.
static void size_text(long bytes, char* out, size_t n) {
  if (bytes < 1000) {
    snprintf(out, n, "%ld B", bytes);
  } else if (bytes < 1000000) {
    snprintf(out, n, "%.1f kB", bytes / 1e3);
  } else if (bytes < 1000000000) {
    snprintf(out, n, "%.1f MB", bytes / 1e6);
  } else {
    snprintf(out, n, "%.1f GB", bytes / 1e9);
  }
}

// The command that a running repeat query sends ("repeat 0x21"), or for
// the fixes, which come by themselves, the report ("repeat 0x8F-20").
static void repeat_text(char* out, size_t n) {
  const KB_CMD* table = nullptr;
  get_menu(kMenuRepeat, &table);
  for (const KB_CMD* k = table; k && k->cmdcode != 0; ++k) {
    if (k->replycode != repeat_report_code) continue;
    if (k->cmdcode >= kFirstSuperpacketReply)
      snprintf(out, n, "repeat 0x8F-%02X", k->cmdcode - kFirstSuperpacketReply);
    else
      snprintf(out, n, "repeat 0x%02X", k->cmdcode);
    return;
  }
  out[0] = '\0';
}

// Fills the items and `key`, the parts whose change is shown at once (all
// but the counts, the log size and the seconds of silence).
static void gather(uint32_t now, LINE_ITEMS* it, char* key, size_t keylen) {
  for (int i = 0; i < kItemCount; ++i) it->rank[i] = kKeepRank[i];
  // A device that describes itself ("tcp HOST:PORT") is named by that text
  // alone: its path would say the same again, and it has no line settings.
  if (serial_describe(it->text[kDeviceItem], kItemSize) == 0) {
    it->text[kSettingsItem][0] = '\0';
  } else {
    snprintf(it->text[kDeviceItem], kItemSize, "%s", serial_device_label(pdef.port));
    settings_text(it->text[kSettingsItem], kItemSize);
  }

  const uint32_t quiet = quiet_ms(now);
  const char* link = "connected";
  if (!serial_connected()) {
    link = "lost, waiting";
    snprintf(it->text[kLinkItem], kItemSize, "%s", link);
  } else if (quiet >= kSilenceCountMs) {
    link = "no data";
    struct tm utc;
    gmtime_r(&last_rx_time, &utc);
    snprintf(it->text[kLinkItem], kItemSize, "no data since %02d:%02d:%02d", utc.tm_hour, utc.tm_min, utc.tm_sec);
  } else if (quiet >= kSilenceMs) {
    link = "no data";
    snprintf(it->text[kLinkItem], kItemSize, "no data for %u s", quiet / kSecondMs);
  } else {
    snprintf(it->text[kLinkItem], kItemSize, "%s", link);
  }

  snprintf(it->text[kCountsItem], kItemSize, "rx %u tx %u bad %u", packet_counts.received, packet_counts.sent,
           packet_counts.bad_length);

  const char* log_name = nullptr;
  long log_size = 0;
  if (log_file_status(&log_name, &log_size)) {
    char size[24];
    size_text(log_size, size, sizeof size);
    snprintf(it->text[kLogItem], kItemSize, "log %s %s", log_name, size);
  } else {
    log_name = "";
    snprintf(it->text[kLogItem], kItemSize, "no log");
  }

  repeat_text(it->text[kRepeatItem], kItemSize);
  if (it->text[kRepeatItem][0] == '\0') {
    snprintf(it->text[kRepeatItem], kItemSize, "%s", kIdleHint);
    it->rank[kRepeatItem] = kHintRank;
  }

  snprintf(key, keylen, "%s\n%s\n%s\n%s\n%s", it->text[kDeviceItem], it->text[kSettingsItem], link, log_name,
           it->text[kRepeatItem]);
}

static int line_length(const LINE_ITEMS* it, const bool* shown) {
  int len = 1;  // the leading blank
  int count = 0;
  for (int i = 0; i < kItemCount; ++i) {
    if (!shown[i]) continue;
    len += static_cast<int>(std::strlen(it->text[i]));
    ++count;
  }
  return len + (count > 1 ? (count - 1) * kSeparatorLen : 0);
}

// Cuts the device's text at its start to at most `width` columns: long
// device names share their start (/dev/serial/by-id/usb-...) and differ at
// the end.
static void cut_device(char* device, int width) {
  constexpr int kEllipsisLen = sizeof kEllipsis - 1;
  const int len = static_cast<int>(std::strlen(device));
  if (len <= width || width <= kEllipsisLen) return;
  const int keep = width - kEllipsisLen;
  std::memmove(device + kEllipsisLen, device + len - keep, static_cast<size_t>(keep) + 1);
  std::memcpy(device, kEllipsis, kEllipsisLen);
}

// Drops items, least important first, until the line fits; the text is
// bounded to 80 columns all the same.
static void fit(LINE_ITEMS* it, char out[kScreenCols + 1]) {
  bool shown[kItemCount];
  for (int i = 0; i < kItemCount; ++i) shown[i] = it->text[i][0] != '\0';
  char* device = it->text[kDeviceItem];
  for (int rank = 1; rank <= kLastDroppableRank && line_length(it, shown) > kScreenCols; ++rank) {
    for (int i = 0; i < kItemCount; ++i)
      if (it->rank[i] == rank) shown[i] = false;
    if (rank == kHintRank && line_length(it, shown) > kScreenCols) cut_device(device, kDeviceShort);
  }
  char line[kItemCount * (kItemSize + kSeparatorLen) + 2];
  int len = snprintf(line, sizeof line, " ");
  bool first = true;
  for (int i = 0; i < kItemCount; ++i) {
    if (!shown[i]) continue;
    len += snprintf(line + len, sizeof line - static_cast<size_t>(len), "%s%s", first ? "" : kSeparator, it->text[i]);
    first = false;
  }
  const size_t shown_len = len < kScreenCols ? static_cast<size_t>(len) : kScreenCols;
  std::memcpy(out, line, shown_len);
  out[shown_len] = '\0';
}

void status_line_text(char out[kScreenCols + 1]) {
  LINE_ITEMS items;
  char key[kKeySize];
  gather(clock_ms(), &items, key, sizeof key);
  fit(&items, out);
}

// The report window's colours, foreground and background swapped.
static uint8_t line_attr() {
  const int a = text_color[0];
  return static_cast<uint8_t>(((a & 0x07) << 4) | ((a >> 4) & 0x07));
}

void status_line_update() {
  const int row = status_row();
  if (!enabled || suspended || row == 0) return;
  const uint32_t now = clock_ms();
  LINE_ITEMS items;
  char key[kKeySize];
  gather(now, &items, key, sizeof key);
  char text[kScreenCols + 1];
  fit(&items, text);
  const bool state_changed = !drawn || std::strcmp(key, drawn_key) != 0;
  if (!state_changed) {
    if (std::strcmp(text, drawn_text) == 0) return;
    if (now - drawn_ms < kRedrawIntervalMs) {
      redraw_held = true;
      return;
    }
  }
  scr_put_row(row, text, line_attr());
  std::memcpy(drawn_text, text, sizeof text);
  std::memcpy(drawn_key, key, sizeof key);
  drawn_ms = now;
  drawn = true;
  redraw_held = false;
}

int status_line_wait_ms() {
  if (!enabled || suspended || status_row() == 0) return -1;
  const uint32_t now = clock_ms();
  int64_t wait = -1;
  if (redraw_held) {
    const uint32_t since = now - drawn_ms;
    wait = since >= kRedrawIntervalMs ? 0 : kRedrawIntervalMs - since;
  }
  const uint32_t quiet = now - last_rx_ms;
  if (serial_connected() && quiet < kSilenceCountMs) {
    const uint32_t next = quiet < kSilenceMs ? kSilenceMs - quiet : kSecondMs - quiet % kSecondMs;
    if (wait < 0 || next < wait) wait = next;
  }
  return static_cast<int>(wait);
}

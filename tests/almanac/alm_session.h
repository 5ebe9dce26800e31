#pragma once
// Almanac transfers on the headless console, in a temporary directory, over
// the loopback device: a scripted receiver answers each command the program
// sends while the program waits, and a key is pressed whenever it has nothing
// to say.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "console/rowa_utl.h"
#include "control/rowaterm.h"
#include "platform/headless.h"
#include "platform/screen.h"
#include "platform/screen_rows.h"
#include "protocol/parser.h"
#include "serial/loopback.h"
#include "scratch_dir.h"
#include "wire_bytes.h"

using Bytes = std::vector<uint8_t>;

// The receiver's side of a transfer.
struct FakeRcvr {
  Bytes io = {0x12, 0x02, 0x03, 0x08};             // I/O options it reports
  std::map<std::pair<int, int>, Bytes> data;       // (type, SV) -> data bytes of report 0x58
  Bytes noise;                                     // arrives before every answer
  // Given a command, may put the answer's wire bytes in `out` (empty: no
  // answer) and return true; false leaves the answer to the defaults.
  std::function<bool(const ROWAPKT& c, Bytes* out)> custom;
  char silent_key = 'q';  // pressed when the program waits and nothing comes (0: none)

  Bytes wire;                    // every byte the program sent
  std::vector<ROWAPKT> commands;  // the same, framed
  Bytes received;                // every byte the program was given
  std::vector<std::pair<int, int>> loaded;  // (type, SV) of every load acknowledged
  int keys_pressed = 0;
  ROWAPKT rx{};

  Bytes answer(const ROWAPKT& c) {
    Bytes out;
    if (custom && custom(c, &out)) return out;
    if (c.code == 0x35 && (c.len == 0 || c.len == 4)) {
      // The receiver answers a set with the options now in force.
      return framed(0x55, c.len == 4 ? Bytes(c.buf, c.buf + 4) : io);
    }
    if (c.code != 0x38 || c.len < 3) return out;
    const uint8_t op = c.buf[0], type = c.buf[1], sv = c.buf[2];
    if (op == 1) {
      auto it = data.find({type, sv});
      if (it == data.end()) return framed(0x58, {0, type, sv});
      Bytes r = {2, type, sv, static_cast<uint8_t>(it->second.size())};
      r.insert(r.end(), it->second.begin(), it->second.end());
      return framed(0x58, r);
    }
    loaded.push_back({type, sv});
    return framed(0x58, {1, type, sv});
  }

  static void on_idle(void* ctx) { static_cast<FakeRcvr*>(ctx)->serve(); }

  void serve() {
    uint8_t sent[kLoopbackSentSize];
    const int n = loopback_sent(sent, kLoopbackSentSize);
    loopback_clear();
    Bytes reply;
    for (int i = 0; i < n; ++i) {
      wire.push_back(sent[i]);
      rowa_input_proc(&rx, sent[i]);
      if (rx.status != PS_COMPLETE) continue;
      commands.push_back(rx);
      Bytes a = answer(rx);
      if (a.empty()) continue;
      reply.insert(reply.end(), noise.begin(), noise.end());
      reply.insert(reply.end(), a.begin(), a.end());
    }
    if (reply.empty()) {
      if (silent_key) {
        ++keys_pressed;
        headless_keys(&silent_key, 1);
      }
      return;
    }
    received.insert(received.end(), reply.begin(), reply.end());
    serial_receive(reply.data(), static_cast<int>(reply.size()));
  }
};

class AlmSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());

    serial_use_device(loopback_device());
    loopback_clear();
    serial_set_device("loop0");
    pdef = PORT_DEF{1, 7, 3, 0, 0};
    initsio(&pdef);

    headless_open();
    initialize_screen();
    new_cmd_window();
    headless_on_idle(FakeRcvr::on_idle, &rcvr);
  }

  void TearDown() override {
    headless_on_idle(nullptr, nullptr);
    closeserial();
    serial_use_device(nullptr);
    serial_set_device(nullptr);
    loopback_clear();
    if (rowastream) fclose(rowastream);
    rowastream = nullptr;
  }

  static Bytes read_file(const char* name = "GPSALM.DAT") {
    Bytes b;
    if (FILE* f = std::fopen(name, "rb")) {
      int c;
      while ((c = std::fgetc(f)) != EOF) b.push_back(static_cast<uint8_t>(c));
      std::fclose(f);
    }
    return b;
  }

  static void write_file(const Bytes& b, const char* name = "GPSALM.DAT") {
    FILE* f = std::fopen(name, "wb");
    ASSERT_NE(f, nullptr);
    if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
  }

  // The screen rows, trailing blanks cut.
  static std::vector<std::string> screen() { return screen_trimmed(); }

  // The screen's lines: a full row goes on in the next one; the empty rows
  // at the end are left out.
  static std::vector<std::string> lines() {
    std::vector<std::string> out;
    bool joined = false;
    for (const auto& r : screen()) {
      if (joined)
        out.back() += r;
      else
        out.push_back(r);
      joined = r.size() == static_cast<size_t>(kScreenCols);
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
  }

  // The lines from the first one that is `first` to the end.
  static std::vector<std::string> lines_from(const std::string& first) {
    const auto all = lines();
    auto it = all.begin();
    while (it != all.end() && *it != first) ++it;
    return std::vector<std::string>(it, all.end());
  }

  // The screen as one text, rows joined by '|', for messages.
  static std::string screen_text() {
    std::string all;
    for (const auto& r : screen()) all += r + "|";
    return all;
  }

  static bool has_row(const std::string& row) {
    for (const auto& r : lines())
      if (r == row) return true;
    return false;
  }

  // The last non-empty screen row.
  static std::string last_row() {
    const auto s = lines();
    for (auto it = s.rbegin(); it != s.rend(); ++it)
      if (!it->empty()) return *it;
    return "";
  }

  FakeRcvr rcvr;
  ScratchDir dir_;
};

// One block of GPSALM.DAT: start byte, type, the SV byte for types 1 and 2,
// length, data, end byte.
inline Bytes file_block(uint8_t type, uint8_t sv, const Bytes& data) {
  Bytes b = {0x82, type};
  if (type == 1 || type == 2) b.push_back(sv);
  b.push_back(static_cast<uint8_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  b.push_back(0x83);
  return b;
}

// The wire bytes of a command built by one of the program's builders.
template <class F>
Bytes wire_of(F build) {
  ROWAPKT c{};
  build(&c);
  return framed(c.code, Bytes(c.buf, c.buf + c.len));
}

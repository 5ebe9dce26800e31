#pragma once
// Almanac transfers on the headless console, in a temporary directory, over
// the loopback device, with the scripted receiver of fake_rcvr.h.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/windows.h"
#include "console/pc_port.h"
#include "control/main_loop.h"
#include "platform/headless.h"
#include "platform/screen.h"
#include "platform/screen_rows.h"
#include "protocol/unpack.h"
#include "serial/loopback.h"
#include "fake_rcvr.h"
#include "rawlog/rawlog.h"
#include "scratch_dir.h"
#include "wire_bytes.h"

class AlmSession : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  void TearDown() override { stop(); }

  // The port open on loopback and a fresh console, for the test and for
  // each row of a cases[] table.
  void start() {
    ASSERT_FALSE(dir_.path().empty());

    serial_use_device(loopback_device());
    loopback_clear();
    serial_set_device("loop0");
    pdef = PORT_DEF{1, 7, 3, 0, 0};
    initsio(&pdef);

    headless_open();
    main_loop_install();
    initialize_screen();
    new_cmd_window();
    headless_on_idle(FakeRcvr::on_idle, &rcvr);
  }

  void stop() {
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

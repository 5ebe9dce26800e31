#pragma once
// Running one command dialog on the headless console with the loopback port
// open: keys in; the packet, the abort flag, num_replies and the screen out.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/keystrokes.h"
#include "console/prompts.h"
#include "console/windows.h"
#include "console/pc_port.h"
#include "control/main_loop.h"
#include "platform/headless.h"
#include "platform/screen_rows.h"
#include "serial/loopback.h"
#include "serial/serial.h"

// The answer that picks choice `index` of a pick_one list: the digit
// preselects it, carriage return takes it.
inline std::string pick(int index) { return std::string(1, static_cast<char>('0' + index)) + "\r"; }

// A typed line ended with carriage return.
inline std::string line(const std::string& text) { return text + "\r"; }

// One dialog run that builds a packet.
struct PACKET_CASE {
  const char* name;
  CMD_FN fn;
  std::string keys;
  uint8_t code;
  std::vector<uint8_t> data;
  int replies;  // num_replies afterwards
};

// One dialog run that aborts: nothing built, the flag raised.
struct ABORT_CASE {
  const char* name;
  CMD_FN fn;
  std::string keys;
  const char* message;  // a row the dialog writes before it gives up, or nullptr
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  void TearDown() override { stop(); }

  // The port open on loopback and a fresh command window, for the test and
  // for each row of a cases[] table; a fixture that keeps more adds it.
  virtual void start() {
    serial_use_device(loopback_device());
    loopback_clear();
    serial_set_device("loop0");
    headless_open();
    main_loop_install();
    pdef = PORT_DEF{1, 7, 3, 0, 8};
    initsio(&pdef);
    initialize_screen();
    new_cmd_window();
    set_cmd_esc(0);
    num_replies = 1;
    pc_change_com = 0;
    pc_baud_rate = pc_data_bits = pc_parity = pc_stop_bits = -1;
  }
  virtual void stop() {
    closeserial();
    serial_use_device(nullptr);
    serial_set_device(nullptr);
  }

  // Types `keys` and runs `fn` on a packet record whose data bytes hold
  // 0xEE, so that bytes a builder did not write show.
  ROWAPKT run(CMD_FN fn, const std::string& keys) {
    ROWAPKT pkt;
    std::memset(&pkt, 0xEE, sizeof pkt);
    pkt.code = 0;
    pkt.len = 0;
    headless_keys(keys.data(), static_cast<int>(keys.size()));
    fn(&pkt);
    return pkt;
  }

  // Runs every case on a fresh console and checks the packet built.
  void check_packets(const std::vector<PACKET_CASE>& cases) {
    for (const auto& c : cases) {
      stop();
      start();
      const ROWAPKT pkt = run(c.fn, c.keys);
      EXPECT_EQ(cmd_esc(), 0) << c.name << "\n" << screen();
      EXPECT_EQ(pkt.code, c.code) << c.name;
      EXPECT_EQ(data(pkt), c.data) << c.name;
      EXPECT_EQ(num_replies, c.replies) << c.name;
      EXPECT_TRUE(all_keys_used()) << c.name << "\n" << screen();
    }
  }

  // Runs every case on a fresh console and checks that it built nothing.
  void check_aborts(const std::vector<ABORT_CASE>& cases) {
    for (const auto& c : cases) {
      stop();
      start();
      const ROWAPKT pkt = run(c.fn, c.keys);
      EXPECT_EQ(cmd_esc(), 1) << c.name;
      EXPECT_EQ(pkt.code, 0) << c.name;
      EXPECT_EQ(num_replies, 1) << c.name;
      EXPECT_EQ(pc_change_com, 0) << c.name;
      EXPECT_TRUE(all_keys_used()) << c.name << "\n" << screen();
      if (c.message) {
        EXPECT_TRUE(shows(c.message)) << c.name << "\n" << screen();
      }
    }
  }

  // The data bytes of `pkt`.
  static std::vector<uint8_t> data(const ROWAPKT& pkt) {
    if (pkt.len <= 0) return {};
    return std::vector<uint8_t>(pkt.buf, pkt.buf + pkt.len);
  }

  // Every screen row without trailing blanks, row 1 first.
  static std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (int r = 1; r <= kScreenRows; ++r) out.push_back(row_trim(r));
    return out;
  }

  // The screen as one text, rows separated by '|', for failure messages.
  static std::string screen() {
    std::string all;
    for (const auto& r : rows()) all += r + "|";
    return all;
  }

  // Checks the screen rows from row 1 on against `expected`, naming the row
  // that differs.
  static void expect_rows(const std::vector<std::string>& expected) {
    const auto r = rows();
    for (size_t i = 0; i < expected.size() && i < r.size(); ++i)
      EXPECT_EQ(r[i], expected[i]) << "row " << i + 1 << "\n" << screen();
  }

  // True when some screen row reads exactly `text`.
  static bool shows(const std::string& text) {
    for (const auto& r : rows())
      if (r == text) return true;
    return false;
  }

  // True when every scripted key was read and no Esc had to be made up, so
  // the dialog asked exactly as many questions as were answered.
  static bool all_keys_used() { return headless_keys_left() == 0 && headless_stats().escapes_supplied == 0; }
};

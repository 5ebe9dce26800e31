#pragma once
// Fuzz target helper: an almanac transfer on the headless console over the
// loopback device, answered by the scripted receiver of the almanac tests,
// in a scratch directory of the process's own (removed at exit).

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "almanac/fake_rcvr.h"
#include "console/windows.h"
#include "console/pc_port.h"
#include "control/main_loop.h"
#include "fuzz/fuzz_check.h"

// Enters the scratch directory (made on the first call); alm_fuzz_close
// goes back, so that libFuzzer's own relative paths keep working.
inline void alm_fuzz_enter_scratch_dir() {
  static std::string dir;
  if (dir.empty()) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "rowa-fuzz-XXXXXX").string();
    fuzz_check(mkdtemp(tmpl.data()) != nullptr, "no scratch directory");
    dir = tmpl;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    });
  }
  fuzz_check(chdir(dir.c_str()) == 0, "cannot enter the scratch directory");
}

// The working directory the run started in.
inline const std::filesystem::path& alm_fuzz_home() {
  static const std::filesystem::path home = std::filesystem::current_path();
  return home;
}

// Opens the port on the loopback device and the console, with `rcvr`
// answering whenever the program waits, in the scratch directory.
inline void alm_fuzz_open(FakeRcvr* rcvr) {
  alm_fuzz_home();
  alm_fuzz_enter_scratch_dir();
  serial_use_device(loopback_device());
  loopback_clear();
  serial_set_device("loop0");
  pdef = PORT_DEF{1, 7, 3, 0, 0};
  initsio(&pdef);
  headless_open();
  main_loop_install();
  initialize_screen();
  new_cmd_window();
  headless_on_idle(FakeRcvr::on_idle, rcvr);
}

inline void alm_fuzz_close() {
  headless_on_idle(nullptr, nullptr);
  closeserial();
  serial_use_device(nullptr);
  serial_set_device(nullptr);
  loopback_clear();
  fuzz_check(chdir(alm_fuzz_home().c_str()) == 0, "cannot go back to the working directory");
}

// Takes in what the transfer sent after its last wait, then checks that its
// last command restored the receiver's output options found at the start,
// however the transfer ended.
inline void alm_fuzz_check_restored(FakeRcvr* rcvr) {
  rcvr->silent_key = 0;
  rcvr->serve();
  fuzz_check(!rcvr->commands.empty(), "nothing was sent");
  const ROWAPKT& last = rcvr->commands.back();
  fuzz_check(last.code == 0x35 && last.len == 4 && Bytes(last.buf, last.buf + 4) == rcvr->io,
             "the I/O options were not restored at the end");
}

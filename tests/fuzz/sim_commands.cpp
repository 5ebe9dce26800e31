// The simulated receiver's command input: any bytes from the PC, with the
// clock moving on between them. Every report the receiver sends back must be
// one the console decodes (a known report of a valid length).

#include <cstddef>
#include <cstdint>

#include "display/report_text.h"
#include "fuzz/fuzz_check.h"
#include "protocol/unpack.h"
#include "sim/sim.h"

namespace {

// The clock moves on after every this many input bytes, by this much, so
// delayed answers, fixes and periodic reports interleave with the commands.
constexpr size_t kBytesPerStep = 24;
constexpr uint64_t kStepMs = 350;
// 2026-01-01 00:00:00 UTC: a fixed start keeps every run repeatable.
constexpr int64_t kStartUnixMs = 1767225600000;

ROWAPKT rpt;
char text[kOutbufSize];

void check_output() {
  uint8_t out[4096];
  size_t n;
  while ((n = sim_to_pc(out, sizeof out)) > 0) {
    for (size_t i = 0; i < n; ++i) {
      rowa_input_proc(&rpt, out[i]);
      if (rpt.status != PS_COMPLETE) continue;
      text[0] = '\0';
      rpt_packet(&rpt, text, text + sizeof text);
      fuzz_check(rpt_parsed() == RPT_SHOWN, "the receiver sent a report the console cannot decode");
      rpt.status = PS_OUTSIDE;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SIM_OPTIONS opt;
  sim_default_options(&opt);
  opt.seed = 1;
  sim_init(&opt, kStartUnixMs);
  rpt = ROWAPKT{};
  uint64_t now = 0;
  for (size_t i = 0; i < size; ++i) {
    sim_from_pc(data[i]);
    if ((i + 1) % kBytesPerStep == 0) {
      now += kStepMs;
      sim_advance(now);
      check_output();
    }
  }
  // Long enough for the slowest answer (a restart) to come out.
  sim_advance(now + 3000);
  check_output();
  return 0;
}

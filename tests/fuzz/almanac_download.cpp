// The almanac download against any answers: the input is a list of 0x58
// reports (a length byte, then that many data bytes), given in turn to the
// program's requests. GPSALM.DAT must hold exactly the blocks that a
// matching, complete answer provided, in request order, and success must
// mean all 35; the receiver's output options are restored at the end.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "almanac/transfer.h"
#include "fuzz/alm_fuzz.h"

namespace {

constexpr size_t kBlocks = 35;  // health page, 32 almanacs, ionosphere, UTC

Bytes read_file(const char* name) {
  Bytes b;
  if (FILE* f = std::fopen(name, "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) b.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FakeRcvr rcvr;
  size_t at = 0;
  Bytes expected = {0x00, 0x00};
  size_t blocks = 0;
  bool ended = false;  // an answer has ended the download
  rcvr.custom = [&](const ROWAPKT& c, Bytes* out) {
    if (c.code != 0x38 || c.len < 3 || c.buf[0] != 1) return false;
    if (at >= size) return true;  // no answer: a key ends the wait
    const size_t n = data[at] < size - at - 1 ? data[at] : size - at - 1;
    const Bytes answer(data + at + 1, data + at + 1 + n);
    at += 1 + n;
    *out = framed(0x58, answer);
    const uint8_t type = c.buf[1], sv = c.buf[2];
    if (ended || answer.size() < 4 || answer[0] != 2 || answer[1] != type || answer[2] != sv ||
        answer.size() != answer[3] + 4u) {
      ended = true;
      return true;
    }
    expected.insert(expected.end(), {0x82, type});
    if (type == 2) expected.push_back(sv);
    expected.insert(expected.end(), answer.begin() + 3, answer.end());
    expected.push_back(0x83);
    ++blocks;
    return true;
  };
  alm_fuzz_open(&rcvr);
  std::remove("GPSALM.DAT");

  const int result = almgetb();
  alm_fuzz_check_restored(&rcvr);
  fuzz_check(result == (blocks == kBlocks), "the result does not say whether every block was stored");
  const Bytes file = read_file("GPSALM.DAT");
  if (result == 1 || !file.empty())
    fuzz_check(file == expected, "GPSALM.DAT does not hold the blocks received");
  alm_fuzz_close();
  return 0;
}

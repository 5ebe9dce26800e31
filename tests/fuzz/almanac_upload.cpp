// The almanac upload from any GPSALM.DAT. The loads sent must be exactly the
// well-formed blocks at the start of the file, read as the file format says,
// and the receiver's output options must be restored at the end.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "almanac/transfer.h"
#include "fuzz/alm_fuzz.h"

namespace {

// The data part of the 0x38 load command for each block, in file order, up
// to the first thing that ends the upload (a bad SV, an unlisted type, a
// missing end byte, a block too long for a load, the end of the file).
std::vector<Bytes> expected_loads(const uint8_t* f, size_t size) {
  std::vector<Bytes> loads;
  size_t i = 0;
  auto next = [&](int* b) {
    if (i >= size) return false;
    *b = f[i++];
    return true;
  };
  for (;;) {
    int b = 0, type, sv = 0, n, end;
    while (b != 0x82)
      if (!next(&b)) return loads;
    if (!next(&type)) return loads;
    if (type == 1 || type == 2) {
      if (!next(&sv) || sv < 1 || sv > 32) return loads;
    } else if (type < 3 || type > 5) {
      return loads;
    }
    if (!next(&n) || size - i < static_cast<size_t>(n)) return loads;
    Bytes load = {2, static_cast<uint8_t>(type), static_cast<uint8_t>(sv), static_cast<uint8_t>(n)};
    load.insert(load.end(), f + i, f + i + n);
    i += static_cast<size_t>(n);
    if (!next(&end) || end != 0x83) return loads;
    // A load has room for 252 data bytes after its header; a longer block
    // cannot be sent whole and ends the upload.
    if (n > 252) return loads;
    loads.push_back(load);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FakeRcvr rcvr;
  alm_fuzz_open(&rcvr);
  FILE* f = std::fopen("GPSALM.DAT", "wb");
  fuzz_check(f && (size == 0 || std::fwrite(data, 1, size, f) == size) && std::fclose(f) == 0,
             "cannot write GPSALM.DAT");

  fuzz_check(almputb() == 1, "the upload did not start");
  alm_fuzz_check_restored(&rcvr);
  std::vector<Bytes> loads;
  for (const ROWAPKT& c : rcvr.commands)
    if (c.code == 0x38) loads.emplace_back(c.buf, c.buf + c.len);
  fuzz_check(loads == expected_loads(data, size), "the loads sent are not the file's blocks");
  alm_fuzz_close();
  return 0;
}

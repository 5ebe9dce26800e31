// rowadump's parallel pipeline against the single-threaded decoder: the
// same text for any input. The first byte gives the number of workers and
// whether each repetition is a stream (a file) of its own; the second how
// often the rest is repeated, so long inputs cross the pipeline's batches.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "display/report_text.h"
#include "fuzz/fuzz_check.h"
#include "tools/decode_text.h"
#include "tools/parallel_dump.h"

namespace {

std::string collected;
void collect(const char* s, size_t n) { collected.append(s, n); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int workers = 1 + (data[0] & 3);
  const bool streams_of_their_own = data[0] & 4;
  const int repeats = 1 + data[1] % 16;
  const std::vector<uint8_t> body(data + 2, data + size);
  std::vector<std::vector<uint8_t>> streams;
  if (streams_of_their_own) {
    streams.assign(static_cast<size_t>(repeats), body);
  } else {
    streams.emplace_back();
    for (int i = 0; i < repeats; ++i) streams[0].insert(streams[0].end(), body.begin(), body.end());
  }

  // Both decoders start outside any run of table headings.
  char scratch[kOutbufSize];
  print_msg_table_header(0x01, scratch, sizeof scratch, 0);
  const std::string expected = reference_dump(streams);

  print_msg_table_header(0x01, scratch, sizeof scratch, 0);
  collected.clear();
  pdump_start(workers, collect);
  for (const auto& st : streams) {
    pdump_new_stream();
    pdump_feed(st.data(), st.size());
  }
  pdump_finish();
  fuzz_check(collected == expected, "the pipeline's text differs from the single-threaded decoder's");
  return 0;
}

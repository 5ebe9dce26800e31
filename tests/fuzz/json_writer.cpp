// rowadump --json on any input: every line it writes is one JSON object
// that a real parser reads back, with an "offset" that grows from line to
// line. The first byte chooses the number of workers (bits 0-1), whether
// the input is split into two files with names taken from it (bit 2), and
// whether the rest is a list of packets, each an id, a data length and its
// data, framed before decoding (bit 3), so that reports of every exact
// length, and so every JSON writer, are reached quickly.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "protocol/build.h"
#include "tools/parallel_dump.h"

namespace {

std::string collected;
void collect(const char* s, size_t n) { collected.append(s, n); }

std::vector<uint8_t> framed_packets(const uint8_t* d, size_t n) {
  static std::vector<uint8_t> wire;
  wire.clear();
  size_t i = 0;
  while (i + 2 <= n) {
    ROWAPKT p{};
    p.code = d[i];
    const size_t len = d[i + 1];
    i += 2;
    p.len = static_cast<int16_t>(len < n - i ? len : n - i);
    for (int k = 0; k < p.len; ++k) p.buf[k] = d[i + static_cast<size_t>(k)];
    i += static_cast<size_t>(p.len);
    send_cmd(&p, [](int b) {
      wire.push_back(static_cast<uint8_t>(b));
      return 0;
    });
  }
  return wire;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int workers = 1 + (data[0] & 3);
  const bool two_files = data[0] & 4;
  const std::vector<uint8_t> body =
      data[0] & 8 ? framed_packets(data + 1, size - 1) : std::vector<uint8_t>(data + 1, data + size);
  std::vector<std::vector<uint8_t>> streams;
  std::vector<std::string> names;
  if (two_files) {
    // The names are the first bytes of each half, any bytes but 0.
    const size_t half = body.size() / 2;
    streams = {std::vector<uint8_t>(body.begin(), body.begin() + static_cast<long>(half)),
               std::vector<uint8_t>(body.begin() + static_cast<long>(half), body.end())};
    for (const auto& st : streams) {
      std::string name;
      for (size_t i = 0; i < st.size() && i < 12; ++i)
        if (st[i]) name += static_cast<char>(st[i]);
      names.push_back(name);
    }
  } else {
    streams = {body};
  }

  collected.clear();
  pdump_start(workers, collect, PDUMP_JSON);
  for (size_t i = 0; i < streams.size(); ++i) {
    pdump_new_stream(two_files ? names[i].c_str() : nullptr);
    pdump_feed(streams[i].data(), streams[i].size());
  }
  pdump_finish();

  long long last = -1;
  for (size_t pos = 0; pos < collected.size();) {
    const size_t end = collected.find('\n', pos);
    fuzz_check(end != std::string::npos, "output that does not end in a line feed");
    const nlohmann::json j = nlohmann::json::parse(collected.begin() + static_cast<long>(pos),
                                                   collected.begin() + static_cast<long>(end), nullptr, false);
    fuzz_check(!j.is_discarded(), "a line that is not JSON");
    fuzz_check(j.is_object() && j.contains("offset") && j["offset"].is_number_integer(), "a line without an offset");
    const long long at = j["offset"].get<long long>();
    fuzz_check(at > last, "offsets that do not grow");
    last = at;
    fuzz_check(j.contains("raw") || j.contains("error") || j.contains("fields"), "an object with no content");
    pos = end + 1;
  }
  return 0;
}

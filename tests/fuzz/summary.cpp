// rowadump --summary on any input: no crash, the JSON object is valid, its
// figures hang together (the fix times add up to the span, spreads are in
// order), and the input cut into pieces anywhere gives the same summary.
// The first byte chooses the gap, where the input is cut, and whether the
// input is two streams (files) of their own.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_check.h"
#include "tools/summary.h"

namespace {

std::string collected;
void collect(const char* s, size_t n) { collected.append(s, n); }

std::string summed_up(const uint8_t* data, size_t size, bool json, double gap_s, size_t piece, bool two_streams) {
  collected.clear();
  summary_start(SUMMARY_OPTIONS{json, gap_s, -INFINITY, INFINITY}, collect);
  const size_t half = two_streams ? size / 2 : size;
  for (size_t stream = 0, at = 0; at < size || stream == 0; ++stream) {
    summary_new_stream(stream ? "b.ROW" : "a.ROW");
    const size_t end = stream == 0 ? half : size;
    while (at < end) {
      const size_t n = piece < end - at ? piece : end - at;
      summary_feed(data + at, n);
      at += n;
    }
    if (stream > 0 || !two_streams) break;
  }
  summary_finish();
  return collected;
}

void check_spread(const nlohmann::json& s, const char* what) {
  if (s["reports"].get<long>() == 0) return;
  const double a = s["min"], b = s["median"], c = s["p95"], d = s["max"];
  fuzz_check(a <= b && b <= c && c <= d, what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const double gap_s = (data[0] & 7) * 2.0;
  const size_t piece = 1 + (data[0] >> 3) * 37;
  const bool two = data[0] & 0x80;
  ++data;
  --size;

  const std::string whole = summed_up(data, size, true, gap_s, size ? size : 1, two);
  fuzz_check(summed_up(data, size, true, gap_s, piece, two) == whole, "the summary depends on how the input was cut");
  const nlohmann::json j = nlohmann::json::parse(whole, nullptr, false);
  fuzz_check(!j.is_discarded(), "the summary is no JSON");
  fuzz_check(j["span"]["bytes"].get<size_t>() == size, "not every byte was counted");
  const nlohmann::json& f = j["fix"];
  if (j["span"].contains("duration_s")) {
    const double sum = f["fix3d_s"].get<double>() + f["fix2d_s"].get<double>() + f["nofix_s"].get<double>();
    const double span = j["span"]["duration_s"];
    fuzz_check(std::fabs(sum - span) <= 1e-6 * (1 + std::fabs(span)), "the fix times do not add up to the span");
    fuzz_check(f["nofix_s"].get<double>() >= 0 && f["fix3d_s"].get<double>() >= 0, "a negative fix time");
  }
  check_spread(j["svs_used"], "satellites out of order");
  check_spread(j["pdop"], "PDOP spread out of order");
  const nlohmann::json& p = j["position"];
  if (p["fixes"].get<long>() > 0 && !p["cep50_m"].is_null() && !p["cep95_m"].is_null() && !p["max_dist_m"].is_null())
    fuzz_check(p["cep50_m"].get<double>() <= p["cep95_m"].get<double>() &&
                   p["cep95_m"].get<double>() <= p["max_dist_m"].get<double>(),
               "CEP50, CEP95 and the largest distance out of order");
  // The page of text is made from the same figures and must not fault.
  const std::string page = summed_up(data, size, false, gap_s, piece, two);
  fuzz_check(!page.empty() && page.back() == '\n', "the page does not end its last line");
  return 0;
}

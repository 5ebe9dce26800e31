#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sched.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "display/report_text.h"
#include "thread_count.h"
#include "tools/decode_text.h"
#include "tools/parallel_dump.h"
#include "wire_bytes.h"

namespace {

std::string collected;
void collect(const char* s, size_t n) { collected.append(s, n); }

size_t first_difference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}


// A stream with every kind of report at its proper and at wrong lengths,
// long runs of table reports and of raw text, NMEA lines and garbage, so
// batches break inside heading runs and inside raw lines.
std::vector<uint8_t> rich_stream(unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> wire;
  auto frame = [&](uint8_t code, const std::vector<uint8_t>& data) {
    const std::vector<uint8_t> w = framed(code, data);
    wire.insert(wire.end(), w.begin(), w.end());
  };
  const uint8_t ids[] = {0x3D, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C,
                         0x4D, 0x4E, 0x4F, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x6D, 0x6E,
                         0x6F, 0x70, 0x72, 0x74, 0x78, 0x7B, 0x82, 0x83, 0x84, 0x85, 0x8F, 0xBB, 0xBC};
  const uint8_t subcodes[] = {0x03, 0x15, 0x17, 0x18, 0x19, 0x20, 0x23, 0x24, 0x25, 0x26, 0x27, 0x40, 0x99};
  for (int round = 0; round < 40; ++round) {
    for (uint8_t id : ids) {
      std::vector<uint8_t> d(rng() % 80);
      for (auto& b : d) b = static_cast<uint8_t>(rng());
      if (id == 0x8F && !d.empty()) d[0] = subcodes[rng() % sizeof subcodes];
      frame(id, d);
    }
    for (int i = 0; i < 150; ++i) frame(0x5C, std::vector<uint8_t>(24, static_cast<uint8_t>(i)));
    const std::string nmea = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n>prompt";
    wire.insert(wire.end(), nmea.begin(), nmea.end());
    for (int i = 0; i < 3000; ++i) wire.push_back(static_cast<uint8_t>(rng()));
  }
  wire.insert(wire.end(), 70000, 'x');  // one raw run longer than a batch holds
  return wire;
}

TEST(ParallelDump, SameTextAsTheSingleThreadedDecoder) {
  const std::vector<uint8_t> a = rich_stream(1), b = rich_stream(2);
  char scratch[kOutbufSize];
  // Both decoders start outside any run of table headings.
  print_msg_table_header(0x01, scratch, sizeof scratch, 0);
  const std::string expected = reference_dump({a, b});
  ASSERT_GT(expected.size(), 1000000u);
  for (int workers : {0, 1, 3, 8}) {
    print_msg_table_header(0x01, scratch, sizeof scratch, 0);
    collected.clear();
    pdump_start(workers, collect);
    pdump_new_stream();
    pdump_feed(a.data(), a.size());
    pdump_new_stream();
    pdump_feed(b.data(), b.size());
    pdump_finish();
    const size_t at = first_difference(collected, expected);
    EXPECT_EQ(collected.size(), expected.size()) << workers << " workers";
    EXPECT_EQ(at, expected.size()) << workers << " workers; differs at: " << collected.substr(at, 200)
                                   << "\nexpected: " << expected.substr(at, 200);
  }
}

TEST(ParallelDump, LineFeedsEndingAMessageStayOnItsLine) {
  // A message that ends in line feeds once left empty lines behind it, and
  // the pipeline had to add no line feed after them (found by the fuzzer).
  const std::vector<uint8_t> in = {0x10, 0x48, 0x9b, 0xff, 0xff, 0xff, 0xfd, 0x0a, 0x0a, 0x0a, 0x0a,
                                   0x0a, 0x00, 0x1a, 0xff, 0xff, 0xff, 0xff, 0x5e, 0x00, 0x00, 0x42,
                                   0x88, 0x5a, 0x10, 0x03};
  char scratch[kOutbufSize];
  print_msg_table_header(0x01, scratch, sizeof scratch, 0);
  const std::string expected = reference_dump({in});
  collected.clear();
  pdump_start(2, collect);
  pdump_feed(in.data(), in.size());
  pdump_finish();
  EXPECT_EQ(collected, expected);
  // The five line feeds show as their glyph on the message's one line.
  EXPECT_EQ(collected,
            "GPS message: \xC2\xA2\xC2\xA0\xC2\xA0\xC2\xA0\xC2\xB2"
            "\xE2\x97\x99\xE2\x97\x99\xE2\x97\x99\xE2\x97\x99\xE2\x97\x99\n");
}

TEST(ParallelDump, EmptyAndNoTextStreams) {
  struct {
    const char* name;
    std::vector<uint8_t> in;
    std::string out;
  } cases[] = {
      {"nothing", {}, ""},
      {"only line ends", {'\r', '\n'}, ""},
      {"0x4A of another length", {0x10, 0x4A, 1, 2, 0x10, 0x03}, ""},
      {"a leading break is dropped", {'$', 'A'}, "$A\n"},
      {"raw text ends with a line feed", {'a', 'b', '\r', '\n'}, "ab\n"},
  };
  for (const auto& c : cases) {
    collected.clear();
    pdump_start(2, collect);
    pdump_feed(c.in.data(), c.in.size());
    pdump_finish();
    EXPECT_EQ(collected, c.out) << c.name;
  }
}

std::string json_dump(const std::vector<std::vector<uint8_t>>& streams, const char* const* names, int workers) {
  collected.clear();
  pdump_start(workers, collect, PDUMP_JSON);
  for (size_t i = 0; i < streams.size(); ++i) {
    pdump_new_stream(names ? names[i] : nullptr);
    pdump_feed(streams[i].data(), streams[i].size());
  }
  pdump_finish();
  return collected;
}

TEST(ParallelDump, JsonLinesPointIntoTheInputWhateverTheWorkers) {
  const std::vector<uint8_t> a = rich_stream(3), b = rich_stream(4);
  const char* const names[] = {"a.row", "b.row"};
  const std::string one = json_dump({a, b}, names, 1);
  for (int workers : {3, 8}) EXPECT_EQ(json_dump({a, b}, names, workers), one) << workers << " workers";

  // Offsets count across both files, each object names its own.
  auto byte_at = [&](long long at) { return at < static_cast<long long>(a.size()) ? a[at] : b[at - a.size()]; };
  long long last = -1;
  int reports = 0, raws = 0;
  size_t pos = 0;
  while (pos < one.size()) {
    const size_t end = one.find('\n', pos);
    ASSERT_NE(end, std::string::npos);
    const nlohmann::json j = nlohmann::json::parse(one.substr(pos, end - pos));
    pos = end + 1;
    const long long at = j["offset"];
    ASSERT_GT(at, last) << j.dump();
    last = at;
    EXPECT_EQ(j["file"], at < static_cast<long long>(a.size()) ? "a.row" : "b.row");
    if (j.contains("raw")) {
      ++raws;
      EXPECT_NE(byte_at(at), '\r');
      EXPECT_NE(byte_at(at), '\n');
    } else {
      ++reports;
      EXPECT_EQ(byte_at(at), DLE) << j.dump();
      EXPECT_TRUE(j.contains("fields") || j.contains("error")) << j.dump();
    }
  }
  EXPECT_GT(reports, 10000);
  EXPECT_GT(raws, 1000);
}

TEST(ParallelDump, JsonOfAShortStream) {
  // Raw text, a report, a packet cut by a new one (which starts at its DLE),
  // and raw text broken where the window breaks it.
  std::vector<uint8_t> in = {'a', 0x01, '\r', '\n'};
  const std::vector<uint8_t> t = framed(0x4E, {'Y'});
  in.insert(in.end(), t.begin(), t.end());
  in.insert(in.end(), {0x10, 0x44, 0x01, 0x10, 0x45});
  in.insert(in.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0x10, 0x03});
  in.insert(in.end(), {'x', '$', 'G'});
  EXPECT_EQ(json_dump({in}, nullptr, 2),
            "{\"offset\":0,\"raw\":\"a\\u0001\"}\n"
            "{\"offset\":4,\"id\":\"0x4E\",\"name\":\"time_set_response\",\"fields\":{\"response\":89,"
            "\"response_text\":\"Time set accepted\"}}\n"
            "{\"offset\":12,\"id\":\"0x45\",\"name\":\"software_version\",\"fields\":{\"major_nav_version\":1,"
            "\"minor_nav_version\":2,\"nav_day\":3,\"nav_month\":4,\"nav_year\":2005,\"major_dsp_version\":6,"
            "\"minor_dsp_version\":7,\"dsp_day\":8,\"dsp_month\":9,\"dsp_year\":2010}}\n"
            "{\"offset\":26,\"raw\":\"x\"}\n"
            "{\"offset\":27,\"raw\":\"$G\"}\n");
}

// Report text is taken eight bytes at a time while it is plain ASCII: a
// glyph, a control byte or DEL at any place of a line comes out as the
// single-threaded decoder writes it.
TEST(ParallelDump, GlyphsAtEveryPlaceOfALine) {
  std::vector<uint8_t> in;
  for (uint8_t odd : {0x1F, 0x7F, 0x80, 0xB0, 0xFF, 0x20, 0x7E, 0x0A, 0x1B}) {
    for (size_t at = 0; at < 22; ++at) {
      std::vector<uint8_t> text(22, 'a');
      text[at] = odd;
      const std::vector<uint8_t> pkt = framed(0x48, text);  // GPS message: 22 bytes of text
      in.insert(in.end(), pkt.begin(), pkt.end());
    }
  }
  char scratch[kOutbufSize];
  print_msg_table_header(0x01, scratch, sizeof scratch, 0);
  const std::string expected = reference_dump({in});
  size_t messages = 0;
  for (size_t at = expected.find("GPS message: "); at != std::string::npos; at = expected.find("GPS message: ", at + 1)) {
    ++messages;
  }
  ASSERT_EQ(messages, 9u * 22u) << "every packet is shown as a message";
  for (int workers : {0, 2}) {
    print_msg_table_header(0x01, scratch, sizeof scratch, 0);
    collected.clear();
    pdump_start(workers, collect);
    pdump_feed(in.data(), in.size());
    pdump_finish();
    EXPECT_EQ(collected, expected) << workers << " workers";
  }
}

// One worker a processor the process may run on, and none on a single one:
// there the calling thread formats, and the text is the same.
TEST(ParallelDump, WorkersFollowTheProcessorsThePipelineMayUse) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &all)) cpus.push_back(c);
  }
  const std::vector<uint8_t> in = rich_stream(3);
  char scratch[kOutbufSize];
  print_msg_table_header(0x01, scratch, sizeof scratch, 0);
  const std::string expected = reference_dump({in});
  for (size_t allowed : {size_t{1}, size_t{2}}) {
    if (cpus.size() < allowed) continue;
    cpu_set_t some;
    CPU_ZERO(&some);
    for (size_t i = 0; i < allowed; ++i) CPU_SET(cpus[i], &some);
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    const int before = thread_count();
    print_msg_table_header(0x01, scratch, sizeof scratch, 0);
    collected.clear();
    pdump_start(-1, collect);
    EXPECT_EQ(thread_count(), before + (allowed == 1 ? 0 : static_cast<int>(allowed))) << allowed << " processors";
    pdump_feed(in.data(), in.size());
    pdump_finish();
    EXPECT_TRUE(collected == expected) << allowed << " processors";
  }
  sched_setaffinity(0, sizeof all, &all);
}

}  // namespace

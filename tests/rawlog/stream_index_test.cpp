// The index of where the stream lies in the hourly files: the place a new
// run goes on from and the bytes of the earlier runs' tail, as the files
// of a log directory hold them after restarts, compression, removal and a
// crash; and an index that is not one is not taken.

#include "rawlog/stream_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "rawlog/log_upkeep.h"
#include "scratch_dir.h"

namespace {

// Byte `pos` of the stream the cases log.
char stream_byte(unsigned long long pos) { return static_cast<char>((pos * 7 + 3) % 251); }

// The bytes of the half-open range from..to; equal bounds give an empty string. As a byte's value
// follows from its place, bytes read from the wrong place nearly always differ from those
// expected.
std::string stream_bytes(unsigned long long from, unsigned long long to) {
  std::string s;
  for (unsigned long long p = from; p < to; ++p) s += stream_byte(p);
  return s;
}

// An hourly file of the case: the stream's places it holds, in order.
struct FILE_DEF {
  const char* name;
  // Half-open ranges written one after the other. {0, 600} and {600, 1000} make a file of 1000
  // bytes in which a second run begins at offset 600.
  std::vector<std::pair<unsigned long long, unsigned long long>> spans;
  // When set, the file ends up under its name with .zst added, while the index marks still carry
  // the plain name.
  bool compressed;
};

void ignore(UPKEEP_NOTE, const char*, const char*) {}

// Writes the file plain first and then puts it through the real compress_file, which removes the
// plain one. A failed ASSERT here leaves this function but not the test that called it.
void make_file(const ScratchDir& dir, const FILE_DEF& f) {
  std::string bytes;
  for (const auto& s : f.spans) bytes += stream_bytes(s.first, s.second);
  std::ofstream(dir.file(f.name), std::ios::binary) << bytes;
  if (f.compressed) {
    ASSERT_TRUE(compress_file(dir.file(f.name).c_str(), ignore)) << f.name;
  }
}

// What the read of a tail handed over.
std::string read_bytes;
// Places at which the reader was told to begin the framing anew, in the order they came.
std::vector<unsigned long long> read_fresh;
// The place the next block must start at. A test sets it to the start of its read, and take moves
// it on past each block.
unsigned long long read_next;
// Set to true before a read; one block out of place turns it false, and it stays false.
bool read_in_order;

// Receives the blocks of stream_index_read. A gap or an overlap between two blocks shows as a pos
// other than read_next, even where the bytes alone would not tell.
void take(const uint8_t* bytes, size_t n, unsigned long long pos, bool fresh) {
  read_in_order = read_in_order && pos == read_next;
  read_bytes.append(reinterpret_cast<const char*>(bytes), n);
  if (fresh) read_fresh.push_back(pos);
  read_next = pos + n;
}

TEST(StreamIndex, TheTailOfALogDirectoryInItsCases) {
  // A row gives the index as earlier runs left it, the files found afterwards, and the tail
  // expected from both. The two need not agree: files may be missing, shorter than the index says,
  // or compressed.
  struct Case {
    const char* name;
    // In the order of stream_index_mark: file name, offset in that file, place in the stream, and
    // the place where the run began. {"T157-001.ROW", 600, 600, 600} is a run that began at 600
    // and appended to a file already 600 bytes long.
    std::vector<STREAM_MARK> marks;
    // False stands for a crash; stop_pos and stop_events are then not used.
    bool stopped;
    unsigned long long stop_pos;
    unsigned stop_events;
    std::vector<FILE_DEF> files;
    // The most bytes the tail may hold. With 300 wanted and the stream ending at 1000, it starts
    // at 700 although the file goes back to 0.
    unsigned long long want;
    // The tail is the half-open range from..end and has no holes. Where one file ends at 500 and
    // the next is marked at 900, it starts at 900; where the last file holds 400 bytes but the
    // stop was at 1000, it is empty and both are 1000.
    unsigned long long end, from;
    // True when the tail starts exactly where a run began. A tail from 500 in a run begun at 0 has
    // it false, as the framing there may be in the middle of a packet.
    bool run_start;
    std::vector<unsigned long long> fresh;  // where the read begins the framing anew
    // Zero means that no such run is recorded, so a row cannot place one at 0.
    unsigned long long run_at = 0;          // a run began there and never stopped
  };
  const Case cases[] = {
      {"a new directory", {}, false, 0, 0, {}, 1000, 0, 0, false, {}},
      {"a run that never had a file", {}, true, 5000, 1, {}, 1000, 5000, 5000, false, {}},
      {"one run, stopped",
       {{"T157-001.ROW", 0, 0, 0}},
       true,
       1000,
       2,
       {{"T157-001.ROW", {{0, 1000}}, false}},
       4000,
       1000,
       0,
       true,
       {0}},
      {"a restart appended to the hour's file",
       {{"T157-001.ROW", 0, 0, 0}, {"T157-001.ROW", 600, 600, 600}},
       true,
       1000,
       0,
       {{"T157-001.ROW", {{0, 600}, {600, 1000}}, false}},
       4000,
       1000,
       0,
       true,
       {0, 600}},
      {"the hour before compressed since",
       {{"T157-001.ROW", 0, 0, 0}, {"T157-002.ROW", 0, 500, 0}},
       true,
       900,
       0,
       {{"T157-001.ROW", {{0, 500}}, true}, {"T157-002.ROW", {{500, 900}}, false}},
       4000,
       900,
       0,
       true,
       {0}},
      {"the hour before removed since",
       {{"T157-001.ROW", 0, 0, 0}, {"T157-002.ROW", 0, 500, 0}},
       true,
       900,
       0,
       {{"T157-002.ROW", {{500, 900}}, false}},
       4000,
       900,
       500,
       false,
       {}},
      {"a crash lost what was not written out",
       {{"T157-001.ROW", 0, 0, 0}},
       false,
       0,
       0,
       {{"T157-001.ROW", {{0, 700}}, false}},
       4000,
       700,
       0,
       true,
       {0}},
      {"a crash after a restart",
       {{"T157-001.ROW", 0, 0, 0}, {"T157-001.ROW", 500, 500, 500}},
       false,
       0,
       0,
       {{"T157-001.ROW", {{0, 500}, {500, 800}}, false}},
       4000,
       800,
       0,
       true,
       {0, 500}},
      {"a crash, and its last file compressed since",
       {{"T157-001.ROW", 0, 0, 0}},
       false,
       0,
       0,
       {{"T157-001.ROW", {{0, 700}}, true}},
       4000,
       700,
       0,
       true,
       {0}},
      {"bytes that were not logged in between",
       {{"T157-001.ROW", 0, 0, 0}, {"T157-002.ROW", 0, 900, 0}},
       true,
       1200,
       0,
       {{"T157-001.ROW", {{0, 500}}, false}, {"T157-002.ROW", {{900, 1200}}, false}},
       4000,
       1200,
       900,
       false,
       {}},
      {"no more than wanted",
       {{"T157-001.ROW", 0, 0, 0}, {"T157-001.ROW", 600, 600, 600}},
       true,
       1000,
       0,
       {{"T157-001.ROW", {{0, 600}, {600, 1000}}, false}},
       300,
       1000,
       700,
       false,
       {}},
      {"the last file cut short since the stop",
       {{"T157-001.ROW", 0, 0, 0}},
       true,
       1000,
       0,
       {{"T157-001.ROW", {{0, 400}}, false}},
       4000,
       1000,
       1000,
       false,
       {}},
      {"a crash of a run before it wrote a file",
       {{"T157-001.ROW", 0, 0, 0}},
       false,
       0,
       0,
       {{"T157-001.ROW", {{0, 1000}}, false}},
       4000,
       1000,
       0,
       true,
       {0},
       1000},
      {"a crash of a run that never had a file", {}, false, 0, 0, {}, 1000, 5000, 5000, false, {}, 5000},
      {"a crash of a run begun after a crash",
       {{"T157-001.ROW", 0, 0, 0}},
       false,
       0,
       0,
       {{"T157-001.ROW", {{0, 700}}, false}},
       4000,
       700 + kCrashSkipBytes,
       700 + kCrashSkipBytes,
       false,
       {},
       700 + kCrashSkipBytes},
      {"the last file removed since the stop",
       {{"T157-001.ROW", 0, 0, 0}},
       true,
       1000,
       3,
       {},
       4000,
       1000,
       1000,
       false,
       {}},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    STREAM_INDEX ix = {};
    // Marks go in first, then the run, then the stop, the order in which the index text has them.
    for (const STREAM_MARK& m : c.marks) stream_index_mark(&ix, m.name, m.offset, m.pos, m.run);
    if (c.run_at) stream_index_run(&ix, c.run_at);
    if (c.stopped) stream_index_stop(&ix, c.stop_pos, c.stop_events);
    // With nothing to record no index is written, and the load below must then return false and
    // still leave an index the tail can be taken from.
    if (!c.marks.empty() || c.stopped || c.run_at) {
      ASSERT_TRUE(stream_index_save(dir.path().c_str(), &ix)) << c.name;
    }
    // The files come after the index is saved, as the directory would be found by a later run.
    for (const FILE_DEF& f : c.files) make_file(dir, f);

    STREAM_INDEX loaded;
    EXPECT_EQ(stream_index_load(dir.path().c_str(), &loaded), !c.marks.empty() || c.stopped || c.run_at) << c.name;
    const STREAM_TAIL t = stream_index_tail(dir.path().c_str(), &loaded, c.want);
    // After a stop the end is the place recorded. After a crash it comes from the last file's
    // length: a mark at offset 0 and place 0 with 700 bytes in the file gives 700.
    EXPECT_EQ(t.end, c.end) << c.name;
    // After a crash the next run leaves room for what was given out and lost.
    EXPECT_EQ(t.next, !c.stopped && (!c.marks.empty() || c.run_at) ? c.end + kCrashSkipBytes : c.end) << c.name;
    // The event count is known from a stop alone; after a crash it is 0.
    EXPECT_EQ(t.end_events, c.stopped ? c.stop_events : 0u) << c.name;
    EXPECT_EQ(t.from, c.from) << c.name;
    EXPECT_EQ(t.run_start, c.run_start) << c.name;
    // A negative first_mark goes with an empty tail, and with no other.
    EXPECT_EQ(t.first_mark < 0, c.from == c.end) << c.name;

    read_bytes.clear();
    read_fresh.clear();
    read_next = t.from;
    read_in_order = true;
    // An empty tail also reads successfully, with no block handed over.
    EXPECT_TRUE(stream_index_read(dir.path().c_str(), &loaded, t, t.from, take)) << c.name;
    EXPECT_TRUE(read_in_order) << c.name;
    EXPECT_TRUE(read_bytes == stream_bytes(c.from, c.end)) << c.name << ": " << read_bytes.size() << " bytes";
    EXPECT_EQ(read_fresh, c.fresh) << c.name;
  }
}

// A read from inside the tail starts there; a file that gives less than
// the index says ends the read with a failure.
TEST(StreamIndex, AReadFromInsideAndAFileThatGivesLess) {
  ScratchDir dir;
  STREAM_INDEX ix = {};
  // The name is given with a directory to show that the mark keeps the last part alone. The two
  // files hold 100..600 and 600..1000 of one run begun at 100.
  stream_index_mark(&ix, "logs/T157-001.ROW", 0, 100, 100);
  stream_index_mark(&ix, "T157-002.ROW", 0, 600, 100);
  stream_index_stop(&ix, 1000, 0);
  make_file(dir, {"T157-001.ROW", {{100, 600}}, false});
  make_file(dir, {"T157-002.ROW", {{600, 1000}}, false});
  const STREAM_TAIL t = stream_index_tail(dir.path().c_str(), &ix, 4000);
  ASSERT_EQ(t.from, 100u);
  EXPECT_STREQ(ix.marks[0].name, "T157-001.ROW") << "the directory is left out";
  read_bytes.clear();
  read_fresh.clear();
  read_next = 550;
  read_in_order = true;
  // Place 550 lies 450 bytes into the first file, so the read takes its last 50 bytes and then the
  // 400 of the second.
  EXPECT_TRUE(stream_index_read(dir.path().c_str(), &ix, t, 550, take));
  EXPECT_TRUE(read_in_order);
  EXPECT_TRUE(read_bytes == stream_bytes(550, 1000));
  // The run began at 100, before the read, and the change of file at 600 is no new run, so the
  // framing is not begun anew.
  EXPECT_TRUE(read_fresh.empty());
  // The second file cut once the tail was taken.
  std::filesystem::resize_file(dir.file("T157-002.ROW"), 100);
  read_bytes.clear();
  read_next = 100;
  // The second file now ends at place 700 while the tail still says 1000. What could be read is
  // handed over before the failure is returned, so a caller may hold part of the tail.
  EXPECT_FALSE(stream_index_read(dir.path().c_str(), &ix, t, 100, take));
  EXPECT_TRUE(read_bytes == stream_bytes(100, 700));
}

// What is saved loads the same, the oldest marks going once it is full,
// and nothing else is left in the directory.
TEST(StreamIndex, SavesWholeAndKeepsTheLatestMarks) {
  ScratchDir dir;
  STREAM_INDEX ix = {};
  // Five marks more than fit, at 0, 10, 20 and so on. The first five drop out, which leaves 50 as
  // the oldest place.
  for (int i = 0; i < kStreamMarksMax + 5; ++i) stream_index_mark(&ix, "T157-001.ROW", i * 10, i * 10, 0);
  // The stop lies 60 past the last mark, at (kStreamMarksMax + 4) * 10; an index whose stop comes
  // before its last mark would be refused on load.
  stream_index_stop(&ix, kStreamMarksMax * 10 + 100, 4);
  ASSERT_TRUE(stream_index_save(dir.path().c_str(), &ix));
  STREAM_INDEX back;
  ASSERT_TRUE(stream_index_load(dir.path().c_str(), &back));
  ASSERT_EQ(back.count, kStreamMarksMax);
  EXPECT_EQ(back.marks[0].pos, 50u);
  EXPECT_EQ(back.marks[kStreamMarksMax - 1].pos, (kStreamMarksMax + 4) * 10u);
  EXPECT_TRUE(back.stopped);
  EXPECT_EQ(back.stop_pos, kStreamMarksMax * 10u + 100);
  EXPECT_EQ(back.stop_events, 4u);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{kStreamIndexName});
  // A run begun, and a mark of it: no longer stopped, and a crash of it
  // would be known.
  stream_index_run(&back, 2000);
  // The index is already full, so this mark pushes out the oldest and the count stays at
  // kStreamMarksMax. Its place may not be lower than that of the mark before it, or the load below
  // would fail.
  stream_index_mark(&back, "T157-002.ROW", 0, 2000, 2000);
  EXPECT_FALSE(back.stopped);
  ASSERT_TRUE(stream_index_save(dir.path().c_str(), &back));
  STREAM_INDEX again;
  ASSERT_TRUE(stream_index_load(dir.path().c_str(), &again));
  EXPECT_FALSE(again.stopped);
  EXPECT_TRUE(again.running);
  EXPECT_EQ(again.run_pos, 2000u);
  EXPECT_EQ(again.count, kStreamMarksMax);
}

// Apart from the first, each row has a valid first line, so the refusal comes from the one fault
// in the lines after it. One bad line spoils the whole index; the good marks before it are not
// kept.
TEST(StreamIndex, AnIndexThatIsNotOneIsNotTaken) {
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"another file", "hello\n"},
      {"a name that leads out of the directory", "rowaterm stream index 1\nmark ../T157-001.ROW 0 0 0\n"},
      {"a name that is no hourly log", "rowaterm stream index 1\nmark passwd 0 0 0\n"},
      {"a mark that goes back", "rowaterm stream index 1\nmark T157-001.ROW 0 500 0\nmark T157-002.ROW 0 100 0\n"},
      {"a run that begins after its mark", "rowaterm stream index 1\nmark T157-001.ROW 0 100 200\n"},
      {"a stop before the last mark", "rowaterm stream index 1\nmark T157-001.ROW 0 500 0\nstop 100 0\n"},
      {"a run begun before the last mark", "rowaterm stream index 1\nmark T157-001.ROW 0 500 0\nrun 100\n"},
      {"a run and a stop", "rowaterm stream index 1\nmark T157-001.ROW 0 0 0\nrun 100\nstop 200 0\n"},
      {"something after the stop",
       "rowaterm stream index 1\nmark T157-001.ROW 0 0 0\nstop 100 0\nmark T157-001.ROW 0 0 0\n"},
      {"more after a mark", "rowaterm stream index 1\nmark T157-001.ROW 0 0 0 9\n"},
      {"a number that is none", "rowaterm stream index 1\nmark T157-001.ROW 0 x 0\n"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    std::ofstream(dir.file(kStreamIndexName)) << c.text;
    STREAM_INDEX ix;
    // A count left over from before, to show that a refused load empties the index as well as
    // returning false.
    ix.count = 3;
    EXPECT_FALSE(stream_index_load(dir.path().c_str(), &ix)) << c.name;
    EXPECT_EQ(ix.count, 0) << c.name;
    // The emptied index can still be used: its tail ends at 0, as in a new directory.
    EXPECT_EQ(stream_index_tail(dir.path().c_str(), &ix, 1000).end, 0u) << c.name;
  }
}

}  // namespace

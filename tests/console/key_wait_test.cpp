// The key reader: keys through the installed wait loop, an extended key's
// scan code told from a key of its own.

#include "console/key_wait.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless.h"

namespace {

// The keys the installed wait loop gives, one a call.
std::string scripted;
size_t next_key = 0;

int scripted_key() { return static_cast<uint8_t>(scripted[next_key++]); }

TEST(ReadKey, TellsTheScanCodeOfAnExtendedKey) {
  const struct {
    const char* name;
    std::string keys;
    std::string scan_codes;  // per key: s the scan code of an extended key, k a key
  } cases[] = {
      {"plain keys", "aS\x1b", "kkk"},
      {"Delete: 0 and the scan code 'S'", std::string("\0S", 2), "ks"},
      {"a key after an extended key", std::string("\0SS", 3), "ksk"},
      {"an extended key whose scan code is 0", std::string("\0\0S", 3), "ksk"},
      {"two extended keys", std::string("\0S\0\x1b", 4), "ksks"},
  };
  for (const auto& c : cases) {
    scripted = c.keys;
    next_key = 0;
    install_key_wait(scripted_key);
    std::string codes, kinds;
    for (size_t i = 0; i < c.keys.size(); ++i) {
      const KEY key = read_key();
      codes += static_cast<char>(key.code);
      kinds += key.scan_code ? 's' : 'k';
    }
    EXPECT_EQ(codes, c.keys) << c.name;
    EXPECT_EQ(kinds, c.scan_codes) << c.name;
  }
  install_key_wait(nullptr);
}

TEST(ReadKey, ANewWaitLoopStartsWithNoScanCodePending) {
  scripted = std::string("\0S", 2);
  next_key = 0;
  install_key_wait(scripted_key);
  EXPECT_FALSE(read_key().scan_code);
  install_key_wait(scripted_key);
  EXPECT_FALSE(read_key().scan_code) << "the S after a new installation is a key";
  install_key_wait(nullptr);
}

TEST(ReadKey, WithoutAWaitLoopTheFrontEndsKeyIsRead) {
  headless_open();
  install_key_wait(nullptr);
  headless_keys("x", 1);
  EXPECT_EQ(read_rpts_wait_for_kbhit(), 'x');
  EXPECT_EQ(headless_stats().keys_read, 1);
}

}  // namespace

// A whole console session on any input: keys, raw bytes and packets arrive
// on the line in the order the input gives, with the port held by the
// program at times. Whatever the session does with them, the log it wrote
// holds exactly the bytes the receive ring took, in their order.
//
// Input: records of an operation byte (the low two bits: keys, raw bytes, a
// packet, the port held or let go), a length byte and that many bytes.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "control/main_loop.h"
#include "fuzz/fuzz_check.h"
#include "platform/headless.h"
#include "serial/loopback.h"
#include "serial/serial.h"
#include "wire_bytes.h"

namespace {

const uint8_t* input;
size_t input_left;
std::vector<uint8_t> taken;

// Keys that open, close or switch the log, or open the port anew (which
// empties the ring), would make the log something else than the ring's
// bytes; the almanac transfers wait out their own time limits. Each stands
// for a key that only opens a fresh command window.
bool kept(uint8_t key) { return key != 0x06 && key != 0x07 && key != '\t' && key != '!' && key != '@'; }

void receive(const uint8_t* bytes, size_t n) {
  const int took = serial_receive(bytes, static_cast<int>(n));
  taken.insert(taken.end(), bytes, bytes + took);
}

// One record of the input each time the session waits.
void next_record(void*) {
  if (input_left < 2) {
    headless_on_idle(nullptr, nullptr);
    return;
  }
  const uint8_t op = input[0];
  size_t len = input[1];
  input += 2;
  input_left -= 2;
  if (len > input_left) len = input_left;
  const uint8_t* body = input;
  input += len;
  input_left -= len;
  switch (op & 3) {
    case 0: {
      std::vector<char> keys(body, body + len);
      for (char& k : keys)
        if (!kept(static_cast<uint8_t>(k))) k = '\r';
      headless_keys(keys.data(), static_cast<int>(keys.size()));
      break;
    }
    case 1:
      receive(body, len);
      break;
    case 2: {
      if (len == 0) break;
      const std::vector<uint8_t> wire = framed(body[0], std::vector<uint8_t>(body + 1, body + len));
      receive(wire.data(), wire.size());
      break;
    }
    default:
      serial_port_hold = static_cast<int16_t>(op >> 7);
      break;
  }
}

std::vector<uint8_t> log_bytes(const char* path) {
  std::vector<uint8_t> out;
  FILE* f = std::fopen(path, "rb");
  if (!f) return out;
  for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The log goes into a directory of its own, removed when the program ends.
  static const std::string log_path = [] {
    static std::string dir = (std::filesystem::temp_directory_path() / "rowa-session-XXXXXX").string();
    if (!mkdtemp(dir.data())) return std::string();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    });
    return dir + "/session.row";
  }();
  fuzz_check(!log_path.empty(), "no scratch directory");
  static const std::string log_arg = "-f" + log_path;
  std::remove(log_path.c_str());
  input = data;
  input_left = size;
  taken.clear();
  serial_use_device(loopback_device());
  loopback_clear();
  serial_set_device("loop0");
  headless_open();
  headless_on_idle(next_record, nullptr);
  const char* args[] = {"rowaterm", "-c1", log_arg.c_str(), nullptr};
  rowaterm_main(3, const_cast<char**>(args));
  closeserial();
  serial_use_device(nullptr);
  serial_set_device(nullptr);
  headless_on_idle(nullptr, nullptr);
  fuzz_check(log_bytes(log_path.c_str()) == taken, "the log is not what the ring took");
  return 0;
}

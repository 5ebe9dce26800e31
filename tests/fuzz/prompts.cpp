// The parameter prompts on any typed keys. The first byte picks the prompt,
// the second its size limit, the rest are the keys. Each answer must keep to
// the prompt's contract: within its buffer and limits, a finite number, an
// offered choice, and 0 with the abort flag for anything given up.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "console/prompts.h"
#include "console/windows.h"
#include "control/main_loop.h"
#include "display/text_tables.h"
#include "fuzz/fuzz_check.h"
#include "platform/headless.h"

namespace {

// A choice list with gaps, and one with nothing to offer.
const char* const kGaps[] = {"", "one", "", "three", "", "", "six"};
const char* const kNothing[] = {"", ""};

bool offered(const char* const* texts, int n, int i) { return i >= 0 && i < n && texts[i][0] != '\0'; }

void check_pick(const char* const* texts, int n) {
  const int i = pick_one("Pick: ", texts, n);
  if (cmd_esc())
    fuzz_check(i == 0, "an aborted choice is not 0");
  else
    fuzz_check(offered(texts, n, i), "a choice that was not offered");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  headless_open();
  main_loop_install();
  initialize_screen();
  new_cmd_window();
  headless_keys(reinterpret_cast<const char*>(data + 2), static_cast<int>(size - 2));
  const int limit = data[1];
  switch (data[0] % 8) {
    case 0: {
      const int maxi = 1 + limit % 90;
      // Exactly the room the contract gives, so a write past it is caught.
      std::vector<char> line(static_cast<size_t>(maxi) + 1);
      const int n = get_prompt_string(line.data(), maxi);
      fuzz_check(n >= 0 && n <= maxi && std::strlen(line.data()) == static_cast<size_t>(n),
                 "the line's length is not what was returned");
      fuzz_check(cmd_esc() == (n == 0), "the abort flag does not match an empty line");
      break;
    }
    case 1: {
      const int16_t v = ask_byte("Number: ");
      fuzz_check(!cmd_esc() || v == 0, "an aborted number is not 0");
      break;
    }
    case 2: {
      const double v = ask_dbl("Value: ");
      fuzz_check(std::isfinite(v), "a number that is not finite");
      fuzz_check(!cmd_esc() || v == 0.0, "an aborted number is not 0");
      break;
    }
    case 3:
      check_pick(st_baud_text_app, 10);
      break;
    case 4:
      check_pick(kGaps, 7);
      break;
    case 5:
      check_pick(kNothing, 2);
      fuzz_check(cmd_esc(), "a list with nothing to offer was not given up");
      break;
    case 6: {
      const uint8_t maxchar = static_cast<uint8_t>(1 + limit % 20);
      std::vector<uint8_t> h(maxchar);
      const uint8_t n = ask_hex_string("Bytes:", h.data(), maxchar);
      fuzz_check(n <= maxchar, "more bytes than asked for");
      fuzz_check(!cmd_esc() || n == 0, "an aborted byte string is not empty");
      break;
    }
    default: {
      const int yes = ask_verify();
      fuzz_check(yes == 0 || yes == 1, "a yes/no answer that is neither");
      break;
    }
  }
  return 0;
}

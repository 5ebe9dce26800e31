#pragma once
// Test helper: the bytes a raw log holds, a compressed one read through
// the log reader as the programs read it.

#include <memory>
#include <string>

#include "platform/log_reader.h"

// The received bytes of the log `name`; empty when it cannot be opened.
inline std::string log_text(const std::string& name) {
  std::unique_ptr<LOG_READER> r(new LOG_READER);
  std::string out;
  if (!log_open(r.get(), name.c_str())) return out;
  uint8_t buf[65536];
  for (ssize_t n; (n = log_read(r.get(), buf, sizeof buf)) > 0;) out.append(reinterpret_cast<char*>(buf), n);
  return out;
}

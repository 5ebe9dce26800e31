#pragma once
// Test helper: the number of threads of this process, for tests that check
// that a device or a pipeline starts and ends its threads.

#include <fstream>
#include <string>
#include <thread>

// A thread started and joined first lets a sanitizer's run-time start the
// helper thread it adds with the first thread, so the count then changes
// only with the threads under test.
inline int thread_count() {
  [[maybe_unused]] static const bool helpers_started = [] {
    std::thread([] {}).join();
    return true;
  }();
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return -1;
}

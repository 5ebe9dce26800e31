#pragma once
// Test helper: a fresh directory under the system's temporary directory for
// the files a test writes, removed with all it holds at the end. Entered, it
// is the working directory until then.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

class ScratchDir {
 public:
  enum Mode { kStayOutside, kEnter };

  explicit ScratchDir(Mode mode = kEnter) : home_(std::filesystem::current_path()) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "rowa-test-XXXXXX").string();
    const char* d = mkdtemp(tmpl.data());
    EXPECT_NE(d, nullptr) << tmpl;
    if (!d) return;
    dir_ = d;
    if (mode == kEnter) std::filesystem::current_path(dir_);
  }
  ~ScratchDir() { remove_now(); }

  // Leaves and removes the directory at once, for a child process that ends
  // with exit() and so never runs destructors.
  void remove_now() {
    std::filesystem::current_path(home_);
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    dir_.clear();
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The directory; empty when it could not be made.
  std::string path() const { return dir_.string(); }
  // The full name of `name` inside it.
  std::string file(const std::string& name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path home_;
  std::filesystem::path dir_;
};

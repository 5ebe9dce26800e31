#pragma once
// Test helper: runs a shell command line, collects its standard output and
// exit status, and its standard error through a file, and splits CSV text.

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct RUN {
  std::string out, err;
  int status;
};

// Runs `cmd` with its standard error in `err_file` (empty: left as it is).
inline RUN run_command(const std::string& cmd, const std::string& err_file = "") {
  RUN r{"", "", -1};
  FILE* p = popen((err_file.empty() ? cmd : cmd + " 2>" + err_file).c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  if (!err_file.empty()) {
    std::ifstream e(err_file);
    std::stringstream ss;
    ss << e.rdbuf();
    r.err = ss.str();
  }
  return r;
}

// The rows of CSV text, every field of each, the empty ones at the end too.
inline std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cols(1);
    for (char ch : line) {
      if (ch == ',')
        cols.emplace_back();
      else
        cols.back() += ch;
    }
    rows.push_back(cols);
  }
  return rows;
}

#pragma once
// Fuzz target helper: a broken property ends the run the way a sanitizer
// finding does, so libFuzzer keeps the input and a corpus replay fails.

#include <cstdio>
#include <cstdlib>

inline void fuzz_check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz property broken: %s\n", what);
  std::abort();
}

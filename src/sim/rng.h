#pragma once
// The simulated receiver's one source of chance: a small seeded generator, so
// that a run with the same seed and clock produces the same bytes.

#include <cstdint>

struct SIM_RNG {
  uint64_t state;
};

// Starts `rng` from `seed`; every seed, 0 included, gives a usable sequence.
inline void rng_seed(SIM_RNG* rng, uint32_t seed) { rng->state = 0x9E3779B97F4A7C15ull * (uint64_t{seed} + 1); }

// Returns the next 32 random bits (splitmix64, upper half).
inline uint32_t rng_next(SIM_RNG* rng) {
  uint64_t z = (rng->state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

// Returns a value uniformly drawn from 0 to `n` - 1 (`n` at least 1).
inline uint32_t rng_below(SIM_RNG* rng, uint32_t n) {
  return static_cast<uint32_t>((uint64_t{rng_next(rng)} * n) >> 32);
}

// Returns a value uniformly drawn from [0, 1).
inline double rng_unit(SIM_RNG* rng) { return rng_next(rng) / 4294967296.0; }

// Returns a bell-shaped value of mean 0 and standard deviation 1 (sum of four
// uniform draws), bounded by +-3.5 so that no draw is ever wild.
inline double rng_noise(SIM_RNG* rng) {
  double s = 0;
  for (int i = 0; i < 4; ++i) s += rng_unit(rng);
  return (s - 2.0) * 1.7320508075688772;
}

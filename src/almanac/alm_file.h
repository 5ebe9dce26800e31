#pragma once
// The layout of GPSALM.DAT: two zero bytes, then one block per system data
// report 0x58: start byte, type, the SV byte (types 1 and 2 only), length n,
// the n data bytes of the report, end byte. Nothing lies between blocks.

#include <cstdint>

inline constexpr char kAlmFileName[] = "GPSALM.DAT";
inline constexpr uint8_t kAlmBlockStart = 0x82;
inline constexpr uint8_t kAlmBlockEnd = 0x83;
// Data bytes a block can hold: its length field is one byte.
inline constexpr int kAlmMaxBlockData = 255;

// System data types that GPSALM.DAT holds.
inline constexpr uint8_t kAlmRaw = 1;
inline constexpr uint8_t kAlmAlmanac = 2;
inline constexpr uint8_t kAlmHealth = 3;
inline constexpr uint8_t kAlmIono = 4;
inline constexpr uint8_t kAlmUtc = 5;

inline constexpr uint8_t kAlmFirstSv = 1;
inline constexpr uint8_t kAlmLastSv = 32;

// Operation bytes of command 0x38 and report 0x58.
inline constexpr uint8_t kOpRequest = 1;  // command: request; report: block acknowledged
inline constexpr uint8_t kOpData = 2;     // command: load; report: data follows

// True when a block of `type` carries an SV byte.
inline constexpr bool alm_type_has_sv(uint8_t type) { return type == kAlmRaw || type == kAlmAlmanac; }

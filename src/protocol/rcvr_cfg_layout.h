#pragma once
// Wire layouts of the receiver configuration packet 0xBB, shared by the set
// command and the report so the two cannot drift apart.

#include <cstdint>

constexpr int16_t kRcvrCfgLength = 40;

// Offsets of the ROWA_RCVR_CFG fields for one subcode; the four leading bytes
// (subcode, operating mode, DGPS mode, dynamics code) sit at 0 to 3 in every
// layout. The set command of subcode 0 does not carry `trackmode`, so
// `trackmode_set` is -1 there while the report reads it at `trackmode`.
struct RCVR_CFG_LAYOUT {
  uint8_t subcode;
  int8_t trackmode;
  int8_t trackmode_set;
  int8_t elev_mask;
  int8_t cno_mask;
  int8_t dop_mask;
  int8_t dop_switch;
  int8_t dgps_age_limit;
};

inline constexpr RCVR_CFG_LAYOUT kRcvrCfgLayouts[] = {
    {0, 4, -1, 5, 9, 13, 17, 21},
    {3, 6, 6, 15, 19, 23, 27, 35},
};

// Returns the layout of `subcode`, or nullptr when the subcode has none.
inline const RCVR_CFG_LAYOUT* rcvr_cfg_layout(uint8_t subcode) {
  for (const RCVR_CFG_LAYOUT& l : kRcvrCfgLayouts)
    if (l.subcode == subcode) return &l;
  return nullptr;
}

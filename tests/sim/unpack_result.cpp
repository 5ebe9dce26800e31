// Runs the PC's unpacker of a report, so that every report the simulated
// receiver sends is checked against the other side's reading of the layout.

#include "sim/sim_session.h"

namespace {

// Pairs a reply index, as report_key() forms it, with a call of the matching unpacker. `run` is a
// plain function pointer, so the lambdas in the table can capture nothing and must write to the
// variables below.
struct UNPACKER {
  int key;
  int (*run)(const ROWAPKT*);
};

// Scratch space for the unpackers' outputs, shared by all entries and overwritten by each call.
// Nothing reads the values; only the return code counts. Two calls at the same time would write to
// the same memory.
uint8_t b[256];
float f[64];
double d[16];
int16_t s[32];
uint32_t u[4];
ROWA_RCVR_CFG cfg;
uint8_t sysdata[kSysDataBufSize];

// Offsets keep the outputs of one call apart: in 0x83 three doubles go to `d` and the next one to
// `d + 3`. Keys from 0x100 up are 0x8F reports, so 0x115 is subcode 0x15. Report 0x4A has two
// layouts under one id, told apart by a length of 9.
const UNPACKER kUnpackers[] = {
    {0x41, [](const ROWAPKT* p) { return rpt_0x41(p, f, f + 1, s); }},
    {0x42, [](const ROWAPKT* p) { return rpt_0x42(p, f, f + 3); }},
    {0x43, [](const ROWAPKT* p) { return rpt_0x43(p, f, f + 3, f + 4); }},
    {0x45, [](const ROWAPKT* p) { return rpt_0x45(p, b, b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, b + 7, b + 8, b + 9); }},
    {0x46, [](const ROWAPKT* p) { return rpt_0x46(p, b, b + 1); }},
    {0x47, [](const ROWAPKT* p) { return rpt_0x47(p, b, b + 1, f, 12); }},
    {0x4A, [](const ROWAPKT* p) { return p->len == 9 ? rpt_0x4A_2(p, f, f + 1, b) : rpt_0x4A(p, f, f + 1, f + 2, f + 3, f + 4); }},
    {0x4B, [](const ROWAPKT* p) { return rpt_0x4B(p, b, b + 1, b + 2); }},
    {0x4D, [](const ROWAPKT* p) { return rpt_0x4D(p, f); }},
    {0x4E, [](const ROWAPKT* p) { return rpt_0x4E(p, b); }},
    {0x55, [](const ROWAPKT* p) { return rpt_0x55(p, b, b + 1, b + 2, b + 3); }},
    {0x56, [](const ROWAPKT* p) { return rpt_0x56(p, f, f + 3, f + 4); }},
    {0x57, [](const ROWAPKT* p) { return rpt_0x57(p, b, b + 1, s, f); }},
    {0x58, [](const ROWAPKT* p) { return rpt_0x58(p, b, b + 1, b + 2, b + 3, sysdata, kSysDataBufSize); }},
    {0x5A, [](const ROWAPKT* p) { return rpt_0x5A(p, b, f, f + 1, f + 2, f + 3, d); }},
    {0x5C, [](const ROWAPKT* p) {
       // The byte outputs after the four floats continue at `b + 5`, behind the five before them.
       return rpt_0x5C(p, b, b + 1, b + 2, b + 3, b + 4, f, f + 1, f + 2, f + 3, b + 5, b + 6, b + 7, b + 8);
     }},
    {0x6D, [](const ROWAPKT* p) { return rpt_0x6D(p, b, b + 1, b + 2, b + 3, f, f + 1, f + 2, f + 3); }},
    {0x70, [](const ROWAPKT* p) { return rpt_0x70(p, b, b + 1, b + 2, b + 3); }},
    {0x7B, [](const ROWAPKT* p) { return rpt_0x7B(p, b, b + 1, u); }},
    {0x82, [](const ROWAPKT* p) { return rpt_0x82(p, b); }},
    {0x83, [](const ROWAPKT* p) { return rpt_0x83(p, d, d + 3, f); }},
    {0x84, [](const ROWAPKT* p) { return rpt_0x84(p, d, d + 1, d + 2, d + 3, f); }},
    {0x85, [](const ROWAPKT* p) { return rpt_0x85(p, b, b + 1, b + 2, b + 3, b + 4, b + 5, f, f + 1, f + 2, f + 3); }},
    {0xBB, [](const ROWAPKT* p) { return rpt_0xBB(p, &cfg); }},
    {0xBC, [](const ROWAPKT* p) { return rpt_0xBC(p, b, b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, b + 7, b + 8, b + 9); }},
    {0x115, [](const ROWAPKT* p) { return rpt_0x8F15(p, s, d); }},
    {0x117, [](const ROWAPKT* p) { return rpt_0x8F17(p, b, s, f, f + 1, f + 2, f + 3, f + 4); }},
    {0x118, [](const ROWAPKT* p) { return rpt_0x8F18(p, b, s, d, d + 1, d + 2, d + 3, f); }},
    {0x119, [](const ROWAPKT* p) { return rpt_0x8F19(p, s); }},
    {0x120, [](const ROWAPKT* p) {
       // `s + 1` and `s + 9` lie eight apart, which leaves eight elements for the first of the
       // two.
       return rpt_0x8F20(p, b, b + 1, d, d + 1, d + 2, d + 3, d + 6, s, b + 2, b + 3, s + 1, s + 9);
     }},
    {0x126, [](const ROWAPKT* p) { return rpt_0x8F26(p, u); }},
};

}  // namespace

// Looks the key up from the top of the table and returns the unpacker's own result.
int unpack_result(const ROWAPKT& p) {
  for (const UNPACKER& e : kUnpackers)
    if (e.key == report_key(p)) return e.run(&p);
  // An 0x8F packet with no data ends here too: without a subcode its key is plain 0x8F, which the
  // table does not hold.
  return -1;
}

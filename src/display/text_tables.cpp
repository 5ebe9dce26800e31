/*
 * Holds the constant text and code tables that turn protocol codes into words; an entry's position
 * is its code or bit number, so entries cannot be reordered or dropped without changing what a
 * code shows.
 */
#include "display/text_tables.h"

// Empty entries stand for codes that have no name; a dialog does not offer
// them, and a display shows an empty text for them.

const char* const dyn_text[5] = {"Unchanged", "Land", "Sea", "Air", "Static"};

const char* const pos_fix_text[5] = {"automatic", "", "", "2-D", "3-D"};

const char* const dgps_mode_text2[5] = {"manual GPS (DGPS off)", "manual DGPS (DGPS req'd)", "auto DGPS/GPS",
                                        "auto DGPS/GPS", ""};

const char* const dgps_mode_text[3] = {"Manual GPS (DGPS off)", "Manual DGPS (DGPS Req'd)", "Auto DGPS/GPS"};

const char* const req_set_text[2] = {"Request", "Set"};

// The trailing space pads ENABLE to the seven characters of DISABLE, so either word covers the
// other when written in its place.
const char* const able_text2[2] = {"DISABLE", "ENABLE "};

const char* const toggle_text[2] = {"off", "on"};

// Values do not ascend, so finding a code takes a linear search: code 11 is at position 7, which
// is "9600" in `st_baud_text_app`.
const int8_t old_baudnum[10] = {0, 1, 4, 5, 6, 8, 9, 11, 28, 12};

const char* const st_baud_text_app[10] = {"", "", "", "", "", "", "4800", "9600", "19200", "38400"};

const char* const old_output_ch[6] = {"ROWA", "No output", "", "", "", "NMEA 0183"};

const char* const old_input_ch[2] = {"ROWA", "RTCM (6 bit)"};

const char* const old_parity_text[5] = {"EVEN", "ODD", "", "", "NONE"};

const char* const rcvr_port_text[3] = {"Port 1", "Port 2", "Current Port"};

const char* const databit_text_app[4] = {"", "", "", "8"};

const char* const parity_text[3] = {"NONE", "ODD", "EVEN"};

const char* const stopbit_text[2] = {"1", "2"};

const char* const protocols_text[5] = {"", "ROWA ", "NMEA ", "", ""};

const char* const NMEA_list[9] = {"GGA", "GLL", "VTG", "GSV", "GSA", "ZDA", "", "", "RMC"};

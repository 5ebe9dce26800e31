/*
 * Turns reports built field by field into parsed JSON, and lists reports together with the JSON
 * they must give. json_of runs the JSON writer on one report and parses the text it leaves, so a
 * test can compare values instead of spelling. all_cases holds the table, and sysdata and sp20
 * build packets for it that would be long to write in place. The expected fields are kept as text,
 * so they need parsing too before they are compared with a result. json_of works in one static
 * buffer, so calls to it must not overlap.
 */
#pragma once
// Test helper: one golden JSON case for every report kind, and the JSON a
// report gives, parsed back with a real JSON parser.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "display/json_line.h"
#include "display/rpt_json.h"
#include "report_stream.h"

namespace json_cases {

// The object rpt_json writes for `r`, with the stream's clock `clock`.
inline nlohmann::json json_of(const REPORT& r, const GPS_CLOCK* clock = nullptr) {
  // Static in an inline function, so the whole program shares this one line, and two threads
  // calling at once would mix their output. The parsed value holds its own copies of the data, so
  // a result stays good after the next call has overwritten the buffer.
  static JSON_LINE line;
  // The order of the calls matters because they all work on the same line: json_begin first, then
  // rpt_json for the report, then json_end. Only after json_end are buf and len read.
  json_begin(&line);
  // Assigned on every call, null included, because the static line outlives the call and a pointer
  // from an earlier one must not be used for this report. It has to be in place before rpt_json
  // runs, which is handed the clock only through the line. The caller's clock must live until this
  // function returns.
  line.clock = clock;
  // The report goes in as the packet built so far, so all of its fields have to be added before
  // json_of is called.
  rpt_json(&r.packet(), &line);
  json_end(&line, 0);
  // The text is taken by its length, so it needs no terminating zero, and a stray zero byte would
  // reach the parser instead of hiding what follows it. Malformed text makes parse throw, which
  // fails the test here, before anything is compared. Between parsed values the order of keys does
  // not count and 7 equals 7.0, but the order of array elements does count.
  return nlohmann::json::parse(std::string(line.buf, line.len));
}

// A report, the kind name it must get and its expected "fields" (JSON
// text).
struct JSON_CASE {
  // Tells cases apart where the packet ID alone cannot: 0x58 comes with several data types, and
  // 0x4A with two layouts. For 0x8F the label also gives the subcode.
  const char* name;
  // The packet ID, then the data fields in wire order, each call adding one field of the width in
  // its name. For 0x8F the first data byte is the subcode. The sign used here need not be the sign
  // in the output: 0x8F-24 is given i16(-1) and expects 65535, whereas 0x8F-15 is given the same
  // value as its datum index and expects -1.
  REPORT report;
  // Does not map one to one to the packet ID. 0x4A with five floats, 20 bytes, must come out as
  // single_lla_position, but with two floats and a byte, 9 bytes, as reference_altitude. In the
  // other direction, every 0x58 case shares system_data, whatever block it carries.
  const char* kind;
  // Has to be valid JSON itself, with null for what the report cannot tell. A report with only a
  // time of week expects null for both gps_week and utc, and a time of week of -1 gives a null utc
  // even in 0x41. Angles are expected twice: 0.5 rad is also 28.64788975654 degrees. A value
  // derived from a float shows the float's rounding: 1575.42f is slightly above 1575.42, hence
  // 1.00000002789 ppm in 0x4D.
  const char* fields;
};

// A system data report carrying `block` (its length byte set from it).
inline REPORT sysdata(uint8_t data_type, uint8_t sv_prn, int block_len, uint8_t fill) {
  // Only for reports that carry a block. The acknowledgement case is built by hand because it
  // stops after the PRN, has no length byte and so expects a null data_length.
  REPORT r(0x58);
  // The leading 2 is the op_code the cases expect. block_len goes into a single byte, so it must
  // not exceed 255; the longest block used is 167. A fill other than zero makes field widths
  // visible: with 1, the health page's t_oa, wn_a, 32 health bytes and current_t_oa read 1 each
  // and use 35 of the 37 bytes, and the last two form current_wn_oa, 0x0101 or 257.
  r.u8(2).u8(data_type).u8(sv_prn).u8(static_cast<uint8_t>(block_len)).fill(block_len, fill);
  return r;
}

// 8F-20: subcode, unused, E/N/U counts, ms of week, lat, lon in pi/2^31,
// alt in mm, velocity scale flags, unused, datum index + 1, fix type,
// satellite count, UTC offset, week, 8 PRN/IODC pairs, unused tail.
inline REPORT sp20() {
  // The calls below add 56 data bytes after the ID: 8, 18, 6, 16 and 8, line by line. A field of
  // another width would shift everything behind it.
  REPORT r(0x8F);
  // The three velocity counts depend on the scale flags further on. With 0x01 there, a count is
  // worth 0.02 m/s, so 100, -200 and 1 must give 2, -4 and 0.02 m/s.
  r.u8(0x20).u8(0).i16(100).i16(-200).i16(1);
  // 90061500 ms is one day, one hour, one minute and 1.5 s into the week. A latitude of 2^30 times
  // pi/2^31 is pi/2, so 90 degrees, and 123456 mm is 123.456 m. Longitude is added as unsigned,
  // latitude as signed.
  r.u32(90061500).i32(1 << 30).u32(0).i32(123456).u8(0x01).u8(0);
  // The datum byte 1 means index 0. 0x16 must be reported both as info 22 and as its text. Week
  // 2000 began on 2018-05-06, so the time above less the offset of 18 s is 2018-05-07 01:00:43.5
  // UTC.
  r.u8(1).u8(0x16).u8(2).u8(18).i16(2000);
  // The first byte of a pair holds the PRN in its low six bits and the top two bits of the IODC
  // above them. 0xC5 0x10 is therefore PRN 5 with IODC 3 * 256 + 16 = 784, and 0x0C 0x44 is PRN 12
  // with IODC 68. The 12 zero bytes are the six unused pairs, which the expected arrays still list
  // as zeros.
  r.u8(0xC5).u8(0x10).u8(0x0C).u8(0x44).fill(12, 0);
  return r.fill(8, 0);
}

// The table is built on the first call and shared by all files that include this header.
// References to its elements stay valid until the program's static objects are destroyed, as the
// vector is const and never grows.
inline const std::vector<JSON_CASE>& all_cases() {
  // The raw strings need the delimiter j because some texts contain a closing parenthesis followed
  // by a quote, as in "RTCM (6 bit)", which would end a plain raw string. Several cases pack
  // values into bits. In 0x6D, 0x2C gives ndim 4 from the low three bits, manual_mode 8 from the
  // next bit and nsvs 2 from the high half. In 0x7B, 0x305 sets bits 0, 2, 8 and 9, and the last,
  // having no sentence name, must appear as "bit9". In 0x8F-23, the longitude 3 * 2^30 is 270
  // degrees and must be given as -90.
  static const std::vector<JSON_CASE> cases = {
      {"0x41", REPORT(0x41).f32(90061.5f).i16(2000).f32(18.0f), "gps_time",
       R"j({"tow_s":90061.5,"gps_week":2000,"utc":"2018-05-07T01:00:43.500Z","utc_offset_s":18})j"},
      {"0x41 no time yet", REPORT(0x41).f32(-1.0f).i16(0).f32(0.0f), "gps_time",
       R"j({"tow_s":-1,"gps_week":0,"utc":null,"utc_offset_s":0})j"},
      {"0x42", REPORT(0x42).f32(1234567.0f).f32(-2345678.0f).f32(3456789.0f).f32(86400.0f), "single_ecef_position",
       R"j({"x_m":1234567,"y_m":-2345678,"z_m":3456789,"tow_s":86400,"gps_week":null,"utc":null})j"},
      {"0x43", REPORT(0x43).f32(1.5f).f32(-2.25f).f32(0.0f).f32(100.125f).f32(5.0f), "ecef_velocity",
       R"j({"vel_x_mps":1.5,"vel_y_mps":-2.25,"vel_z_mps":0,"freq_offset":100.125,"tow_s":5,"gps_week":null,
           "utc":null})j"},
      {"0x56", REPORT(0x56).f32(1.5f).f32(-2.25f).f32(0.0f).f32(100.125f).f32(5.0f), "enu_velocity",
       R"j({"vel_east_mps":1.5,"vel_north_mps":-2.25,"vel_up_mps":0,"freq_offset":100.125,"tow_s":5,
           "gps_week":null,"utc":null})j"},
      {"0x4A position", REPORT(0x4A).f32(0.5f).f32(-1.0f).f32(123.5f).f32(-5.5f).f32(7.0f), "single_lla_position",
       R"j({"lat_rad":0.5,"lat_deg":28.64788975654,"lon_rad":-1,"lon_deg":-57.29577951308,"alt_m":123.5,
           "clock_bias":-5.5,"tow_s":7,"gps_week":null,"utc":null})j"},
      {"0x4A reference altitude", REPORT(0x4A).f32(250.5f).f32(7.0f).u8(1), "reference_altitude",
       R"j({"alt_m":250.5,"dummy":7,"alt_flag":1,"alt_flag_text":"ON"})j"},
      {"0x54", REPORT(0x54).f32(-3.5f).f32(0.25f).f32(-1.0f), "time_only_bias",
       R"j({"clock_bias":-3.5,"freq_offset":0.25,"tow_s":-1,"gps_week":null,"utc":null})j"},
      {"0x83", REPORT(0x83).f64(1.5).f64(-2.25).f64(1e6).f64(0.5).f32(604800.0f), "double_ecef_position",
       R"j({"x_m":1.5,"y_m":-2.25,"z_m":1000000,"clock_bias":0.5,"tow_s":604800,"gps_week":null,"utc":null})j"},
      {"0x84", REPORT(0x84).f64(1.0).f64(-2.0).f64(1000.5).f64(0.25).f32(604799.0f), "double_lla_position",
       R"j({"lat_rad":1,"lat_deg":57.29577951308,"lon_rad":-2,"lon_deg":-114.5915590262,"alt_m":1000.5,
           "clock_bias":0.25,"tow_s":604799,"gps_week":null,"utc":null})j"},
      {"0x8F-17",
       REPORT(0x8F).u8(0x17).u8('T').i16(33).f32(5000000.0f).f32(500000.0f).f32(123.0f).f32(9.0f).f32(0.0f),
       "single_utm_position",
       R"j({"utm_grid_number":33,"utm_grid_letter":"T","utm_northing_m":5000000,"utm_easting_m":500000,
           "utm_altitude_m":123,"clock_bias":9,"tow_s":0,"gps_week":null,"utc":null})j"},
      {"0x8F-18", REPORT(0x8F).u8(0x18).u8('T').i16(33).f64(5000000.5).f64(500000.5).f64(12.5).f64(9.0).f32(0.0f),
       "double_utm_position",
       R"j({"utm_grid_number":33,"utm_grid_letter":"T","utm_northing_m":5000000.5,"utm_easting_m":500000.5,
           "utm_altitude_m":12.5,"clock_bias":9,"tow_s":0,"gps_week":null,"utc":null})j"},
      // The superpacket's own week and UTC offset give its UTC.
      {"0x8F-20", sp20(), "fix_superpacket",
       R"j({"tow_s":90061.5,"gps_week":2000,"utc":"2018-05-07T01:00:43.500Z","utc_offset_s":18,"info":22,
           "fix_type_text":"Diff2D-AltHld-Filtrd","lat_rad":1.5707963267949,"lat_deg":90,"lon_rad":0,"lon_deg":0,
           "alt_m":123.456,"vel_east_mps":2,"vel_north_mps":-4,"vel_up_mps":0.02,"datum_index":0,"nsvs":2,
           "sv_prn":[5,12,0,0,0,0,0,0],"sv_iodc":[784,68,0,0,0,0,0,0]})j"},
      {"0x8F-23",
       REPORT(0x8F).u8(0x23).u32(90061000).i16(2000).u8(18).u8(0x20).i32(1 << 30).u32(3u << 30).i32(2500)
           .i16(100).i16(-100).i16(0).fill(2, 0),
       "compact_fix_superpacket",
       R"j({"tow_s":90061,"gps_week":2000,"utc":"2018-05-07T01:00:43.000Z","utc_offset_s":18,"fix_type":32,
           "fix_type_text":"3D","lat_raw":1073741824,"lat_deg":90,"lon_raw":3221225472,"lon_deg":-90,
           "alt_mm":2500,"alt_m":2.5,"east_raw":100,"north_raw":-100,"up_raw":0,"vel_east_mps":2,
           "vel_north_mps":-2,"vel_up_mps":0})j"},
      {"0x47", REPORT(0x47).u8(2).u8(5).f32(43.5f).u8(17).f32(7.25f), "signal_levels",
       R"j({"nsvs":2,"svs":[{"prn":5,"snr":43.5},{"prn":17,"snr":7.25}]})j"},
      {"0x47 none", REPORT(0x47).u8(0), "signal_levels", R"j({"nsvs":0,"svs":[]})j"},
      {"0x45", REPORT(0x45).u8(1).u8(12).u8(24).u8(12).u8(26).u8(3).u8(4).u8(1).u8(2).u8(25), "software_version",
       R"j({"major_nav_version":1,"minor_nav_version":12,"nav_day":24,"nav_month":12,"nav_year":2026,
           "major_dsp_version":3,"minor_dsp_version":4,"dsp_day":1,"dsp_month":2,"dsp_year":2025})j"},
      // Status 3's text is padded with blanks on the screen; the antenna
      // fault names its kind.
      {"0x46", REPORT(0x46).u8(3).u8(0x31), "receiver_health",
       R"j({"status_code":3,"status_text":"DOP too high","error_code":49,
           "error_text":["RAM cleared at power-up","Antenna line fault: short","Antenna short indicator"]})j"},
      {"0x46 unknown status", REPORT(0x46).u8(13).u8(0), "receiver_health",
       R"j({"status_code":13,"status_text":"Unknown status code","error_code":0,"error_text":[]})j"},
      {"0x48", REPORT(0x48).u8('O').u8('K').u8('"').u8(0x01).u8(0xF8).fill(17, 0), "system_message",
       R"j({"message":"OK\"\u0001°"})j"},
      {"0x49", REPORT(0x49).u8(0x3F).fill(30, 0).u8(7), "almanac_health_page",
       R"j({"sv_health":[63,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,7]})j"},
      {"0x4B", REPORT(0x4B).u8(90).u8(0x0A).u8(1), "machine_id_and_status",
       R"j({"machine_id":90,"status_1":10,"status_1_text":["No RTC Timeset at power-up","Almanac not complete"],
           "status_2":1,"superpackets_supported":true})j"},
      {"0x4C", REPORT(0x4C).u8(4).f32(0.25f).f32(6.0f).f32(12.0f).f32(5.5f), "operating_parameters",
       R"j({"dyn_code":4,"dyn_code_text":"Static","el_mask_rad":0.25,"el_mask_deg":14.32394487827,"snr_mask":6,
           "dop_mask":12,"dop_switch":5.5})j"},
      {"0x4D", REPORT(0x4D).f32(1575.42f), "oscillator_offset",
       R"j({"osc_offset_hz":1575.42,"osc_offset_ppm":1.00000002789})j"},
      {"0x4E", REPORT(0x4E).u8('Y'), "time_set_response", R"j({"response":89,"response_text":"Time set accepted"})j"},
      {"0x4F", REPORT(0x4F).f64(-0.5).f32(0.25f).i16(18).f32(405504.0f).i16(2200).i16(1929).i16(7).i16(-1),
       "utc_parameters",
       R"j({"a0":-0.5,"a1":0.25,"dt_ls":18,"time_of_data":405504,"wn_t":2200,"wn_lsf":1929,"dn":7,"dt_lsf":-1})j"},
      {"0x55", REPORT(0x55).u8(0x12).u8(0x02).u8(0x01).u8(0x08), "io_options",
       R"j({"pos_code":18,"vel_code":2,"time_code":1,"aux_code":8,
           "options_text":["LLA position output","WGS-84 altitude output","WGS-84 altitude input",
                           "Double precision","ENU velocity output","Time tags in UTC",
                           "Signal Strength Output as dBHz"]})j"},
      {"0x57", REPORT(0x57).u8(1).u8(0x2A).f32(100.0f).i16(2000), "last_fix_info",
       R"j({"source_code":1,"source_text":"good current fix","diag_code":42,"tow_s":100,"gps_week":2000,
           "utc":null})j"},
      {"0x59", REPORT(0x59).u8(3).u8(1).fill(30, 0).u8(1), "satellite_list",
       R"j({"code_type":3,"code_type_text":"SVs Disabled","prns":[1,32],
           "status_code":[1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1]})j"},
      {"0x59 other list", REPORT(0x59).u8(4).fill(32, 0), "satellite_list",
       R"j({"code_type":4,"code_type_text":null,"prns":[],
           "status_code":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]})j"},
      {"0x5A", REPORT(0x5A).u8(7).f32(1000.0f).f32(45.5f).f32(1234.5f).f32(-321.25f).f64(90061.5), "raw_measurement",
       R"j({"sv_prn":7,"sample_length":1000,"signal_level":45.5,"code_phase":1234.5,"doppler":-321.25,
           "tow_s":90061.5,"gps_week":null,"utc":null})j"},
      {"0x5B", REPORT(0x5B).u8(12).f32(7200.0f).u8(0).u8(0x41).f32(14400.0f).u8(1).f32(2.5f), "ephemeris_status",
       R"j({"sv_prn":12,"tow_s":7200,"gps_week":null,"utc":null,"sv_health":0,"sv_iode":65,"time_of_eph_s":14400,
           "fit_interval_flag":1,"sv_accy":2.5})j"},
      {"0x5C",
       REPORT(0x5C).u8(5).u8(0x10).u8(1).u8(1).f32(40.5f).f32(3600.0f).f32(0.5f).f32(-1.0f).u8(0).u8(1).u8(0).u8(1),
       "tracking_status",
       R"j({"sv_prn":5,"chan":3,"slot":1,"acq_flag":1,"eph_flag":1,"signal_level":40.5,"tow_s":3600,
           "gps_week":null,"utc":null,"elev_rad":0.5,"elev_deg":28.64788975654,"azim_rad":-1,
           "azim_deg":-57.29577951308,"old_msmt_flag":0,"integer_msec_flag":1,"bad_data_flag":0,
           "data_collect_flag":1})j"},
      {"0x6D", REPORT(0x6D).u8(0x2C).f32(1.5f).f32(1.25f).f32(0.75f).f32(0.5f).u8(3).u8(17), "satellite_selection",
       R"j({"manual_mode":8,"manual_mode_text":"Manual","ndim":4,"fix_dimension":3,"nsvs":2,"sv_prn":[3,17],
           "pdop":1.5,"hdop":1.25,"vdop":0.75,"tdop":0.5})j"},
      {"0x6E", REPORT(0x6E).u8(1).u8(1).u8(5), "full_measurement_controls",
       R"j({"subcode":1,"enable":1,"interval_s":5})j"},
      {"0x6F",
       REPORT(0x6F).u8(0x01).u8(0x02).i16(50).f64(123456789.0).f64(0.25).u8(1).u8(9).u8(0x5A).u8(0).u8(45).i16(270)
           .u8(180).f64(21000000.375).f64(-98765.5).f32(-1500.5f).i16(0x1234).u8(0x03),
       "full_measurement",
       R"j({"subcode":1,"preamble":2,"length":50,"receive_time_ms":123456789,"receive_time_s":123456.789,
           "clock_offset_ms":0.25,"numsvs":1,
           "svs":[{"prn":9,"flagbyte":90,"reserved":0,"elev":45,"azim":270,"signal_strength_raw":180,
                   "signal_strength":45,"pseudorange":21000000.375,"carrier_phase":-98765.5,"doppler":-1500.5}],
           "checksum":4660,"postamble":3})j"},
      {"0x70", REPORT(0x70).u8(1).u8(0).u8(1).u8(9), "filter_switches",
       R"j({"dyn_switch":1,"static_switch":0,"alt_switch":1,"extra":9})j"},
      {"0x72",
       REPORT(0x72).i16(1).f32(0.5f).i16(2).i16(3).i16(4).i16(5).f32(1.25f).f32(100.0f).f32(0.125f).f32(30.0f)
           .i16(255),
       "position_filter",
       R"j({"pf":1,"enabled":true,"flt1":0.5,"chr1":2,"chr2":3,"chr3":4,"chr4":5,"flt2":1.25,"flt3":100,
           "flt4":0.125,"flt5":30,"chr5":255})j"},
      {"0x74", REPORT(0x74).f32(-1.0f), "altitude_filter", R"j({"alt_filter_parm":-1,"enabled":false})j"},
      {"0x78", REPORT(0x78).i16(30), "dgps_max_age", R"j({"maxage_s":30})j"},
      {"0x7B", REPORT(0x7B).u8(0).u8(5).u32(0x00000305), "nmea_settings",
       R"j({"subcode":0,"nmea_interval_s":5,"nmea_mask":773,"nmea_sentences":["GGA","VTG","RMC","bit9"]})j"},
      {"0x82", REPORT(0x82).u8(3), "dgps_position_mode",
       R"j({"diff_mode":3,"dgps_corrected":true,"mode_text":"auto"})j"},
      {"0x85",
       REPORT(0x85).u8(4).u8(3).u8(1).u8(2).u8(0x10).u8(0x11).f32(3600.0f).f32(1.5f).f32(-0.25f).f32(0.125f),
       "dgps_correction_status",
       R"j({"sv_prn":4,"summary_status":3,"summary_status_text":"Age","station_health":1,"sv_udre_parm":2,
           "iode1":16,"iode2":17,"tow_s":3600,"gps_week":null,"utc":null,"range_corr":1.5,
           "range_rate_corr":-0.25,"delta_range_corr":0.125})j"},
      {"0xBB",
       REPORT(0xBB).u8(0).u8(4).u8(1).u8(9).u8(1).f32(0.5f).f32(6.0f).f32(12.0f).f32(5.0f).u8(30).fill(18, 0),
       "receiver_configuration",
       R"j({"subcode":0,"operating_mode":4,"operating_mode_text":"3-D","dgps_mode":1,"dgps_mode_text":"manual DGPS (DGPS req'd)",
           "dyn_code":9,"dyn_code_text":"unknown","trackmode":1,"elev_mask_rad":0.5,"elev_mask_deg":28.64788975654,
           "cno_mask_amu":6,"dop_mask":12,"dop_switch":5,"dgps_age_limit_s":30})j"},
      {"0xBC", REPORT(0xBC).u8(0).u8(7).u8(12).u8(3).u8(0).u8(0).u8(0).u8(0x06).u8(0x00).u8(0),
       "receiver_port_configuration",
       R"j({"port_num":0,"port_text":"Port 1","in_baud":7,"in_baud_text":"9600","out_baud":12,
           "out_baud_text":"unknown output baud rate","data_bits":3,"data_bits_text":"8","parity":0,
           "parity_text":"NONE","stop_bits":0,"stop_bits_text":"1","flow_control":0,"protocols_in":6,
           "protocols_in_text":["ROWA","NMEA"],"protocols_out":0,"protocols_out_text":[],"reserved":0})j"},
      {"0x3D", REPORT(0x3D).u8(11).u8(9).u8(0x13).u8(7).u8(0).u8(1), "channel_a_configuration",
       R"j({"tx_baud_index":11,"tx_baud_text":"9600","rx_baud_index":9,"rx_baud_text":"4800","tx_mode_index":0,
           "tx_mode_text":"ROWA","rx_mode_index":1,"rx_mode_text":"RTCM (6 bit)","char_format_index":19,
           "data_bits":8,"parity_text":"NONE","stop_bits":1})j"},
      {"0x8F-03", REPORT(0x8F).u8(0x03).u8(2).u8(12).u8(0x01).u8(8).u8(5).u8(0), "channel_b_configuration",
       R"j({"tx_baud_index":2,"tx_baud_text":"undefined","rx_baud_index":12,"rx_baud_text":"38400",
           "tx_mode_index":5,"tx_mode_text":"NMEA 0183","rx_mode_index":0,"rx_mode_text":"ROWA",
           "char_format_index":1,"data_bits":6,"parity_text":"EVEN","stop_bits":2})j"},
      {"0x8F-15", REPORT(0x8F).u8(0x15).i16(-1).f64(-87.5).f64(98.0).f64(121.0).f64(6378137.0).f64(0.0066943799),
       "datum",
       R"j({"datum_idx":-1,"dx_m":-87.5,"dy_m":98,"dz_m":121,"a_axis_m":6378137,"e_squared":0.0066943799})j"},
      {"0x8F-19", REPORT(0x8F).u8(0x19).u8(0).u8('E'), "utm_output", R"j({"utm_enabled":true})j"},
      {"0x8F-24", REPORT(0x8F).u8(0x24).i16(-1).i16(30), "shutdown",
       R"j({"shutdown_in_s":65535,"shutdown_len_s":30})j"},
      {"0x8F-25", REPORT(0x8F).u8(0x25).i16(0x0D), "low_power_modes",
       R"j({"mode_mask":13,"modes_text":["LPSTOP","Scheduled Track","Auto SV Data Collection"]})j"},
      {"0x8F-26", REPORT(0x8F).u8(0x26).u32(1), "settings_save_status",
       R"j({"flash_write":1,"flash_write_text":"failed"})j"},
      {"0x8F-27", REPORT(0x8F).u8(0x27).u32(3600).i16(-2).fill(7, 0), "scheduled_track",
       R"j({"st_period_s":3600,"st_awake_time_s":65534})j"},
      {"0x8F-40", REPORT(0x8F).u8(0x40).u8(0x11).u8(11).i16(-5).i16(60).u8('C').u8('A').u8('R').u8('1'),
       "heartbeat_settings",
       R"j({"flags":17,"flags_text":["ID","CR"],"heartbeat_sentence":11,"heartbeat_sentence_text":"PV",
           "top_of_hour_offset":-5,"frequency":60,"vehicle_id":"CAR1"})j"},
      {"0x40",
       REPORT(0x40).u8(7).f32(61440.0f).i16(2000).f32(0.005f).f32(589824.0f).f32(0.96f).f32(-8e-9f).f32(5153.5f)
           .f32(-1.25f).f32(2.5f).f32(-0.75f),
       "almanac_page",
       R"j({"sv_prn":7,"tow_s":61440,"gps_week":2000,"utc":null,"eccentricity":0.005,"t_oa_s":589824,"i_0":0.96,
           "omega_dot":-8e-9,"sqrt_a":5153.5,"omega_0":-1.25,"omega":2.5,"m_0":-0.75})j"},
      {"0x58 acknowledgement", REPORT(0x58).u8(1).u8(2).u8(5), "system_data",
       R"j({"op_code":1,"data_type":2,"data_type_text":"Almanac","sv_prn":5,"data_length":null})j"},
      {"0x58 almanac", sysdata(2, 5, 66, 0), "system_data",
       R"j({"op_code":2,"data_type":2,"data_type_text":"Almanac","sv_prn":5,"data_length":66,
           "almanac":{"t_oa_raw":0,"sv_health":0,"e":0,"t_oa":0,"i_0":0,"omegadot":0,"sqrt_a":0,"omega_0":0,
                      "omega":0,"m_0":0,"a_f0":0,"a_f1":0,"axis":0,"n":0,"omega_n":0,"odot_n":0,"t_zc":0,
                      "weeknum":0,"wn_oa":0}})j"},
      {"0x58 almanac of PRN 33", sysdata(2, 33, 66, 0), "system_data",
       R"j({"op_code":2,"data_type":2,"data_type_text":"Almanac","sv_prn":33,"data_length":66})j"},
      {"0x58 health page", sysdata(3, 0, 37, 1), "system_data",
       R"j({"op_code":2,"data_type":3,"data_type_text":"Health Page, T_oa, WN_oa","sv_prn":0,"data_length":37,
           "health_page":{"t_oa":1,"wn_a":1,
                          "sv_health":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],
                          "current_t_oa":1,"current_wn_oa":257}})j"},
      {"0x58 ionosphere", sysdata(4, 0, 40, 0), "system_data",
       R"j({"op_code":2,"data_type":4,"data_type_text":"Ionosphere","sv_prn":0,"data_length":40,
           "ionosphere":{"alpha_0":0,"alpha_1":0,"alpha_2":0,"alpha_3":0,"beta_0":0,"beta_1":0,"beta_2":0,
                         "beta_3":0}})j"},
      {"0x58 UTC", sysdata(5, 0, 39, 0), "system_data",
       R"j({"op_code":2,"data_type":5,"data_type_text":"UTC","sv_prn":0,"data_length":39,
           "utc_parameters":{"a_0":0,"a_1":0,"delta_t_ls":0,"t_ot":0,"wn_t":0,"wn_lsf":0,"dn":0,
                             "delta_t_lsf":0}})j"},
      {"0x58 ephemeris", sysdata(6, 9, 167, 0), "system_data",
       R"j({"op_code":2,"data_type":6,"data_type_text":"Ephemeris","sv_prn":9,"data_length":167,
           "ephemeris":{"sv_number":0,"t_ephem":0,"weeknum":0,"codel2":0,"l2pdata":0,"svacc_raw":0,"sv_health":0,
                        "iodc":0,"t_gd":0,"t_oc":0,"a_f2":0,"a_f1":0,"a_f0":0,"svacc":0,"iode":0,
                        "fit_interval":0,"c_rs":0,"delta_n":0,"m_0":0,"c_uc":0,"e":0,"c_us":0,"sqrt_a":0,
                        "t_oe":0,"c_ic":0,"omega_0":0,"c_is":0,"i_0":0,"c_rc":0,"omega":0,"omegadot":0,
                        "idot":0,"axis":0,"n":0,"r1me2":0,"omega_n":0,"odot_n":0}})j"},
      {"0x58 unknown type", sysdata(9, 0, 2, 0), "system_data",
       R"j({"op_code":2,"data_type":9,"data_type_text":"Unknown","sv_prn":0,"data_length":2})j"},
  };
  // Two 0x58 cases expect the header fields without a decoded block: an almanac for PRN 33,
  // although its 66 bytes match the one for PRN 5, and data type 9, whose text is "Unknown".
  return cases;
}

}  // namespace json_cases

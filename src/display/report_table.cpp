// Registration of every report kind (record, text and JSON writers). A
// report whose id (or 0x8F subcode) has no row here is shown as
// "translation not supported".

#include "display/report_table.h"

#include "display/rpt_fix.h"
#include "display/rpt_nav_settings.h"
#include "display/rpt_port_settings.h"
#include "display/rpt_satellites.h"
#include "display/rpt_status.h"
#include "display/rpt_sysdata.h"

const RPT_ENTRY rpt_table[] = {
    {0x3D, &show_chan_A_config},
    {0x40, &rpt_almanac_data_page},
    {0x41, &rpt_GPS_time},
    {0x42, &rpt_single_ECEF_position},
    {0x43, &rpt_single_ECEF_velocity},
    {0x45, &rpt_SW_version},
    {0x46, &rpt_rcvr_health},
    {0x47, &rpt_SNR_all_SVs},
    {0x48, &rpt_GPS_system_message},
    {0x49, &rpt_almanac_health_page},
    {0x4B, &rpt_rcvr_id_and_status},
    {0x4C, &rpt_operating_parameters},
    {0x4D, &rpt_oscillator_offset},
    {0x4E, &rpt_GPS_time_set_response},
    {0x4F, &rpt_UTC_offset},
    {0x54, &rpt_1SV_bias},
    {0x55, &rpt_io_opt},
    {0x56, &rpt_ENU_velocity},
    {0x57, &rpt_last_fix_info},
    {0x58, &rpt_GPS_system_data},
    {0x59, &rpt_SVs_enabled},
    {0x5A, &rpt_raw_msmt},
    {0x5B, &rpt_SV_ephemeris_status},
    {0x5C, &rpt_SV_tracking_status},
    {0x6D, &rpt_allSV_selection},
    {0x6E, &rpt_full_msmt_packet_controls},
    {0x6F, &rpt_full_msmt_packet},
    {0x70, &show_pv_operation},
    {0x72, &show_pos_filter},
    {0x74, &show_altitude_filter},
    {0x78, &rpt_DGPS_maxage},
    {0x7B, &rpt_nmea_parameters},
    {0x82, &rpt_DGPS_position_mode},
    {0x83, &rpt_double_ECEF_position},
    {0x84, &rpt_double_lla_position},
    {0x85, &rpt_dgps_info},
    {0xBB, &rpt_vorlank_rcvr_config},
    {0xBC, &rpt_rcvr_serial_port_config},
    {0, nullptr},
};

const RPT_ENTRY rpt_8f_table[] = {
    {0x03, &rpt_8F03}, {0x15, &rpt_8F15}, {0x17, &rpt_8F17}, {0x18, &rpt_8F18}, {0x19, &rpt_8F19},
    {0x20, &rpt_8F20}, {0x23, &rpt_8F23}, {0x24, &rpt_8F24}, {0x25, &rpt_8F25}, {0x26, &rpt_8F26},
    {0x27, &rpt_8F27}, {0x40, &rpt_8F40}, {0, nullptr},
};

const RPT_ENTRY rpt_4a_table[] = {
    {9, &rpt_ref_alt},
    {20, &rpt_single_lla_position},
    {0, nullptr},
};

static const RPT_KIND* lookup(const RPT_ENTRY* table, int key) {
  for (const RPT_ENTRY* e = table; e->kind; ++e) {
    if (e->code == key) return e->kind;
  }
  return nullptr;
}

const RPT_KIND* find_rpt_kind(const ROWAPKT* rpt) {
  // A 0x8F without data has no subcode: it can only be dumped.
  if (rpt->code == 0x8F) return rpt->len > 0 ? lookup(rpt_8f_table, rpt->buf[0]) : nullptr;
  // Two reports share id 0x4A and are told apart by their length.
  if (rpt->code == 0x4A) return lookup(rpt_4a_table, rpt->len);
  return lookup(rpt_table, rpt->code);
}

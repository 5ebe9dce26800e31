// Registration of every report formatter. A report whose id (or 0x8F
// subcode) has no row here is shown as "translation not supported".

#include "display/formatters.h"

#include "display/rpt_nav_settings.h"
#include "display/rpt_port_settings.h"
#include "display/rpt_satellites.h"

// The header declares these tables without a bound, so code elsewhere can't take their size and
// depends on the closing null row; new rows go above it. Including that header also gives these
// const arrays external linkage.
const RPT_ENTRY rpt_table[] = {
    {0x3D, show_chan_A_config},
    {0x47, rpt_SNR_all_SVs},
    {0x4C, rpt_operating_parameters},
    {0x55, rpt_io_opt},
    {0x59, rpt_SVs_enabled},
    {0x5A, rpt_raw_msmt},
    {0x5B, rpt_SV_ephemeris_status},
    {0x5C, rpt_SV_tracking_status},
    {0x6D, rpt_allSV_selection},
    {0x6E, rpt_full_msmt_packet_controls},
    {0x6F, rpt_full_msmt_packet},
    {0x70, show_pv_operation},
    {0x72, show_pos_filter},
    {0x74, show_altitude_filter},
    {0x78, rpt_DGPS_maxage},
    {0x7B, rpt_nmea_parameters},
    {0x82, rpt_DGPS_position_mode},
    {0x85, rpt_dgps_info},
    {0xBB, rpt_vorlank_rcvr_config},
    {0xBC, rpt_rcvr_serial_port_config},
    {0, nullptr},
};

// Keyed by subcode, not report id: a 0x8F packet whose first data byte is 0x15 belongs to
// rpt_8F15.
const RPT_ENTRY rpt_8f_table[] = {
    {0x03, rpt_8F03},
    {0x15, rpt_8F15},
    {0x19, rpt_8F19},
    {0x24, rpt_8F24},
    {0x25, rpt_8F25},
    {0x27, rpt_8F27},
    {0x40, rpt_8F40},
    {0, nullptr},
};

// With the end row alone the table is valid but empty, so no data length matches a formatter.
const RPT_ENTRY rpt_4a_table[] = {
    {0, nullptr},
};

#pragma once
// The PC clock as GPS time: the PC's calendar date and time counted in
// seconds from the GPS epoch (Sunday 6 January 1980 00:00:00), with the time
// zone offset the user enters once per run removed.

// The PC clock's local date and time in seconds since the GPS epoch, no time
// zone removed and no leap seconds applied.
double raw_PC_time();

// Shows the PC time in the command window, asks for the time zone offset on
// the first call (and after an abandoned entry), and stores the PC time minus
// the offset in `*gpstime`; when the offset prompt is abandoned it writes
// "Timezone set failure", leaves `*gpstime` alone and the abort flag set.
void GPS_time_from_PC(double* gpstime);

// Forgets the entered time zone offset, as at program start.
void pc_time_reset();

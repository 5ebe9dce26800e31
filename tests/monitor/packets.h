#pragma once
// Test helper: received reports built field by field, big-endian as the
// receiver sends them, for the station's state and its views.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "protocol/build.h"
#include "protocol/packet.h"

class PACKET {
 public:
  explicit PACKET(uint8_t code) {
    p_.code = code;
    p_.status = PS_COMPLETE;
  }
  PACKET& u8(uint8_t v) {
    p_.buf[p_.len++] = v;
    return *this;
  }
  PACKET& i16(int16_t v) {
    bPutShort(&v, p_.buf + p_.len);
    p_.len += 2;
    return *this;
  }
  PACKET& f32(float v) {
    bPutFloat(&v, p_.buf + p_.len);
    p_.len += 4;
    return *this;
  }
  const ROWAPKT* get() const { return &p_; }

 private:
  ROWAPKT p_{};
};

constexpr double kRadPerDegree = 3.14159265358979323846 / 180.0;

// 0x5C: one satellite's tracking status.
inline PACKET tracking(uint8_t prn, float level, float elev_deg, float azim_deg, bool acquired = true) {
  PACKET p(0x5C);
  p.u8(prn).u8(0).u8(acquired ? 1 : 0).u8(1).f32(level).f32(100.0f);
  p.f32(static_cast<float>(elev_deg * kRadPerDegree)).f32(static_cast<float>(azim_deg * kRadPerDegree));
  p.u8(0).u8(0).u8(0).u8(0);
  return p;
}

// 0x47: the levels of the satellites listed.
inline PACKET signals(std::initializer_list<std::pair<uint8_t, float>> sats) {
  PACKET p(0x47);
  p.u8(static_cast<uint8_t>(sats.size()));
  for (const auto& s : sats) p.u8(s.first).f32(s.second);
  return p;
}

// 0x6D: the satellites in a fix of `dims` dimensions and its DOPs.
inline PACKET selection(std::initializer_list<uint8_t> prns, int dims, float pdop = 1.5f, float hdop = 0.9f,
                        float vdop = 1.2f, float tdop = 0.8f) {
  PACKET p(0x6D);
  p.u8(static_cast<uint8_t>(prns.size() << 4 | (dims + 1)));
  p.f32(pdop).f32(hdop).f32(vdop).f32(tdop);
  for (uint8_t prn : prns) p.u8(prn);
  return p;
}

// 0x4A: a single-precision position in degrees and metres, at GPS time of
// week `tow`.
inline PACKET position(double lat_deg, double lon_deg, float height_m, float tow = 3600.0f) {
  PACKET p(0x4A);
  p.f32(static_cast<float>(lat_deg * kRadPerDegree)).f32(static_cast<float>(lon_deg * kRadPerDegree));
  p.f32(height_m).f32(0.0f).f32(tow);
  return p;
}

// 0x46: receiver health.
inline PACKET health(uint8_t status, uint8_t errors) {
  PACKET p(0x46);
  p.u8(status).u8(errors);
  return p;
}

// 0x41: GPS time.
inline PACKET gps_time(float tow, int16_t week, float utc_offset) {
  PACKET p(0x41);
  p.f32(tow).i16(week).f32(utc_offset);
  return p;
}

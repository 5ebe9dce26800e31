#pragma once
// Test helper: data compressed with libzstd as closed logs are to be kept,
// with each frame's checksum (without it, a damaged byte decompresses into
// a wrong one unnoticed), in one frame or in several one after another.

#include <zstd.h>

#include <string>

// `data` compressed into `frames` zstd frames of about equal parts.
inline std::string zstd_compressed(const std::string& data, size_t frames = 1) {
  std::string out;
  const size_t part = frames > 1 ? (data.size() + frames - 1) / frames : data.size();
  for (size_t at = 0, f = 0; f < frames; ++f, at += part) {
    const std::string piece = at < data.size() ? data.substr(at, part) : "";
    std::string z(ZSTD_compressBound(piece.size()), '\0');
    ZSTD_CCtx* c = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, 1);
    const size_t n = ZSTD_compress2(c, z.data(), z.size(), piece.data(), piece.size());
    ZSTD_freeCCtx(c);
    out.append(z.data(), ZSTD_isError(n) ? 0 : n);
  }
  return out;
}

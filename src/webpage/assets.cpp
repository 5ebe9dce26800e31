/*
 * Finds a built-in file by linear search; paths must match exactly, including case.
 */
#include "webpage/assets.h"

#include <cstring>

const WEB_ASSET* web_asset_find(const char* path) {
  for (const WEB_ASSET* a = kWebAssets; a->path; ++a)
    if (std::strcmp(a->path, path) == 0) return a;
  return nullptr;
}

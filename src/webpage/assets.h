#pragma once
// The station's web page: its files, built into the program, so the page
// needs nothing from elsewhere and works on a network without internet.

#include <cstddef>

// One file of the page, served at `path`.
struct WEB_ASSET {
  const char* path;          // the URL path, "/" for the page itself
  const char* content_type;  // the Content-Type to serve it with
  const unsigned char* data;
  size_t size;
};

// Every file of the page, ended by a record whose path is nullptr.
extern const WEB_ASSET kWebAssets[];

// The file served at `path` (the query already cut off), or nullptr.
const WEB_ASSET* web_asset_find(const char* path);

#!/usr/bin/env bash
# The station's CPU with two of its pages open against none, and the page's
# own CPU in a headless Chromium (bench/station-page.mjs).
set -euo pipefail
cd "$(dirname "$0")/.."
ROWA_BUILD_DIR=$(cd "${1:-build}" && pwd) exec node bench/station-page.mjs

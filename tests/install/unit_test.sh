#!/usr/bin/env bash
# The station's unit template as installed: systemd-analyze verify accepts an
# instance of it (where the tool exists), and it holds what a station that
# runs for months needs.
set -uo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
unit=$prefix/lib/systemd/system/rowastation@.service
fail=0
[ -f "$unit" ] || { echo "no unit template installed" >&2; exit 1; }
for setting in 'Type=notify' 'Restart=on-failure' 'WatchdogSec=' 'DynamicUser=yes' 'SupplementaryGroups=dialout' \
  'LogsDirectory=rowastation/%i' 'StateDirectory=rowastation/%i' 'ProtectSystem=strict' 'NoNewPrivileges=yes' \
  'EnvironmentFile=/etc/rowastation/%i.conf' "ExecStart=$prefix/bin/rowastation --log-dir=\${LOGS_DIRECTORY}"; do
  grep -qF -- "$setting" "$unit" || { echo "the unit lacks $setting" >&2; fail=1; }
done
if command -v systemd-analyze >/dev/null; then
  # An instance, as systemctl would start it; the manual page is not installed
  # where man looks, which verify would report.
  instance=$prefix/lib/systemd/system/rowastation@demo.service
  cp "$unit" "$instance"
  out=$(systemd-analyze verify --man=no "$instance" 2>&1) || { echo "systemd-analyze verify: $out" >&2; fail=1; }
  [ -z "$out" ] || { echo "systemd-analyze verify says: $out" >&2; fail=1; }
else
  echo "unit: no systemd-analyze here; only the settings checked"
fi
[ $fail -eq 0 ] && echo "unit: ok"
exit $fail

#!/usr/bin/env bash
# cmake --install into a scratch prefix installs exactly the programs, the
# compressed manual pages, the bash completion, the JSON field list, the
# copyright file and the changelog, the station's Prometheus files, and the
# programs run.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

expected="bin/rowadump
bin/rowasim
bin/rowastation
bin/rowaterm
lib/systemd/system/rowastation@.service
share/bash-completion/completions/rowadump
share/bash-completion/completions/rowasim
share/bash-completion/completions/rowastation
share/bash-completion/completions/rowaterm
share/doc/rowaterm/changelog.gz
share/doc/rowaterm/copyright
share/doc/rowaterm/json.md
share/man/man1/rowadump.1.gz
share/man/man1/rowasim.1.gz
share/man/man1/rowaterm.1.gz
share/man/man8/rowastation.8.gz
share/rowaterm/prometheus/fleet-scrape.yml
share/rowaterm/prometheus/rowastation-rules.test.yml
share/rowaterm/prometheus/rowastation-rules.yml"
actual=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  echo "installed files differ; got:" >&2
  echo "$actual" >&2
  exit 1
fi
for p in rowaterm rowasim rowadump; do
  "$prefix/bin/$p" --help | grep -q "^Usage: $p" || { echo "$p --help failed" >&2; exit 1; }
  gzip -t "$prefix/share/man/man1/$p.1.gz"
done
"$prefix/bin/rowastation" --help | grep -q "^Usage: rowastation" || { echo "rowastation --help failed" >&2; exit 1; }
echo "install: ok"

#!/usr/bin/env bash
# scripts/setup.sh with every package missing, against stand-ins for dpkg-query,
# sudo and apt-get that talk on standard output as the real ones do: nothing of
# theirs may reach setup.sh's standard output, which callers keep for their
# own output (scripts/main-job.sh > log.txt).
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat > "$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
echo "dpkg-query: no packages found matching $4" >&2
exit 1
STUB
cat > "$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "Reading package lists..."
echo "Setting up $*"
echo "apt-get $*" >> "$APT_LOG"
STUB
cat > "$work/bin/sudo" <<'STUB'
#!/bin/sh
exec "$@"
STUB
chmod +x "$work/bin/"*
export APT_LOG="$work/apt.log"
PATH="$work/bin:$PATH" bash "$source_dir/scripts/setup.sh" >"$work/out" 2>"$work/err"
if [[ -s "$work/out" ]]; then
  echo "setup.sh wrote to standard output:"; cat "$work/out"; exit 1
fi
grep -q "Setting up" "$work/err" || { echo "the installer's output is not on standard error:"; cat "$work/err"; exit 1; }
grep -q "install" "$APT_LOG" || { echo "apt-get install was not called"; exit 1; }
echo "setup.sh: installer output on standard error only"

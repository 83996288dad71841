#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the virtual reader
# need, and only those that are missing. Used by every README command.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev nettle-dev libgmp-dev
  libpcsclite-dev pcscd vsmartcard-vpcd
  clang-14 libclang-rt-14-dev
  # tavro campaign: plans, the results database; its tests start a PostgreSQL
  # server of their own, render the HTML report and validate the JUnit one.
  libtomlplusplus-dev libqt6sql6-sqlite libqt6sql6-psql postgresql chromium libxml2-utils
  # The Debian package and its test (dependencies, lintian), the manual pages' test.
  dpkg-dev lintian man-db
  # scripts/check-style.sh: the pinned layout and checks.
  clang-format-14 clang-tidy-14
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "setup: installing ${missing[*]}" >&2
as_root=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "setup: need root or sudo to install ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# The installer's lines go to standard error with ours: the commands that call
# this keep standard output for what they make (main-job.sh's log).
"${as_root[@]}" apt-get update -qq >&2
# --no-install-recommends: vsmartcard would otherwise pull in its own card
# simulator and pcsc-tools a GTK stack.
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2

#!/usr/bin/env bash
# The main job: builds tavro and runs it on the embedded virtual reader.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh default tavro >/dev/null
tavro=build/default/app/tavro
export TAVRO_READER_BACKEND=virtual
"$tavro" readers
"$tavro" atr
"$tavro" version

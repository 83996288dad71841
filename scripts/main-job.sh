#!/usr/bin/env bash
# The main job: builds tavro and runs a whole test cycle on the embedded virtual
# reader: the sample script is downloaded onto the simulator card, the card's
# operator performs the transaction with it on the simulated terminal and brings
# it back, and the card's log is uploaded and printed, interpreted. No hardware,
# no terminal and no settings of the user's are needed or touched: the card, the
# definition files and the settings live in a temporary folder of this run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh default tavro >/dev/null
tavro=build/default/app/tavro
work=$(mktemp -d "${TMPDIR:-/tmp}/tavro-main-job.XXXXXX")
trap 'rm -rf "$work"' EXIT
export KESTRIX50_HOME="$work/data" XDG_CONFIG_HOME="$work/config" TAVRO_READER_BACKEND=virtual
# The sample is a plain script and the log is wanted plain.
unset TAVRO_SCRIPT_KEY TAVRO_LOG_KEY
"$tavro" readers >&2
# The status window goes to standard error, the interpreted log to standard output.
"$tavro" cycle samples/scripts/sample1-pse-dda-online.txt </dev/null

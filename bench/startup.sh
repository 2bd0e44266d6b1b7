#!/usr/bin/env bash
# Runs bench/startup on a private Xvfb display.
#   bench/startup.sh [BUILD_DIR] [RUNS] [--large-shortcut]
set -euo pipefail
build=${1:-build}
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/startup" "${2:-5}" ${3:+"$3"}

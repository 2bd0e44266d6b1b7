#!/usr/bin/env bash
# The MCP benchmark on a fresh database holding the six built-in icon sets.
#   bench/mcp.sh [BUILD_DIR] [CALLS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/kemrit-dbtool" "$work/icons.sqlite" seed >/dev/null
"$build/bench/mcp" "$build/vellox" "$work/icons.sqlite" "${2:-1000}"

#!/usr/bin/env bash
# The search at the scale of every published icon set, against the plain
# full-text query (build/bench/search_scale), and the MCP round trip
# (build/bench/mcp), on two databases:
#   builtin   the six built-in icon sets, as a new installation has them
#             (seeded afresh on every run);
#   large     every set of the pinned @iconify/json (bench/search_scale-data),
#             each installed with kemrit-dbtool's install, the product's own
#             installation. Built once into the cache folder and kept there;
#             delete it (or change the pin) to build it again.
# Every 50th icon is made a favourite so that the favourites filter has work.
# Run by hand, never by tests; the cache lies outside the repository:
#   bench/search_scale.sh [BUILD_DIR] [ROUNDS] [MCP_CALLS] [FIRST_RUNS]
#   KEMRIT_BENCH_CACHE   cache folder (default ~/.cache/kemrit-bench)
# The same answers on the large file (every way of answering against the
# one-statement search; the file is only read):
#   KEMRIT_LARGE_DB=~/.cache/kemrit-bench/large.sqlite \
#     build/tests/kemrit_store_tests --gtest_filter='SearchAtScale.LargeFile*' 
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-5}
calls=${3:-1000}
first_runs=${4:-21}
cache=${KEMRIT_BENCH_CACHE:-$HOME/.cache/kemrit-bench}
pin="$root/bench/search_scale-data"
tool="$build/kemrit-dbtool"

mkdir -p "$cache/iconify"
if [ ! -d "$cache/iconify/node_modules/@iconify/json" ] || ! cmp -s "$pin/package-lock.json" "$cache/iconify/package-lock.json"; then
  echo "fetching the pinned @iconify/json into $cache/iconify"
  cp "$pin/package.json" "$pin/package-lock.json" "$cache/iconify/"
  (cd "$cache/iconify" && npm ci --ignore-scripts --no-audit --no-fund >/dev/null)
  rm -f "$cache/large.sqlite" "$cache/large.sqlite-wal" "$cache/large.sqlite-shm"
fi

favourites() { sqlite3 "$1" "UPDATE icons SET favorite=1 WHERE id % 50 = 0"; }

large="$cache/large.sqlite"
if [ ! -f "$large" ]; then
  echo "building $large (every set of @iconify/json; about a minute)"
  start=$(date +%s%N)
  partial="$cache/large.partial.sqlite"
  rm -f "$partial" "$partial-wal" "$partial-shm"
  for file in "$cache"/iconify/node_modules/@iconify/json/json/*.json; do
    "$tool" "$partial" install "$file" >/dev/null
  done
  favourites "$partial"
  sqlite3 "$partial" "PRAGMA wal_checkpoint(TRUNCATE)" >/dev/null
  mv "$partial" "$large"
  rm -f "$partial-wal" "$partial-shm"
  echo "install_ms=$(( ($(date +%s%N) - start) / 1000000 ))"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" "$work/builtin.sqlite" seed >/dev/null
favourites "$work/builtin.sqlite"

for db in "$work/builtin.sqlite" "$large"; do
  echo "== $(basename "$db")"
  "$build/bench/search_scale" "$db" "$rounds" "$first_runs"
  "$build/bench/mcp" "$build/vellox" "$db" "$calls"
done

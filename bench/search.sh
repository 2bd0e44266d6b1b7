#!/usr/bin/env bash
# The search benchmark on two databases:
#   (a) the six built-in icon sets, as a new installation has them;
#   (b) a large one: the built-in sets plus the 30 icon sets pinned in
#       bench/search-data (@iconify-json packages, fetched here with npm into
#       BUILD_DIR/bench-data, never by tests), each installed with
#       kemrit-dbtool's install, the product's own installation.
# Every 50th icon is made a favourite so that the favourites filter has work.
#   bench/search.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-5}
data="$build/bench-data"
tool="$build/kemrit-dbtool"

mkdir -p "$data"
if [ ! -d "$data/node_modules" ] || ! cmp -s "$root/bench/search-data/package-lock.json" "$data/package-lock.json"; then
  cp "$root/bench/search-data/package.json" "$root/bench/search-data/package-lock.json" "$data/"
  (cd "$data" && npm ci --ignore-scripts --no-audit --no-fund >/dev/null)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
favourites() { sqlite3 "$1" "UPDATE icons SET favorite=1 WHERE id % 50 = 0"; }

echo "== (a) the six built-in icon sets"
"$tool" "$work/builtin.sqlite" seed >/dev/null
favourites "$work/builtin.sqlite"
"$build/bench/search" "$work/builtin.sqlite" "$rounds"

echo "== (b) the built-in sets and the pinned @iconify-json sets"
start=$(date +%s%N)
"$tool" "$work/large.sqlite" seed >/dev/null
for file in "$data"/node_modules/@iconify-json/*/icons.json; do
  "$tool" "$work/large.sqlite" install "$file" >/dev/null
done
favourites "$work/large.sqlite"
echo "install_ms=$(( ($(date +%s%N) - start) / 1000000 ))"
"$build/bench/search" "$work/large.sqlite" "$rounds"

#!/usr/bin/env bash
# The download benchmark, against the local HTTPS harness (no public host):
#   - material-symbols (the icon set with the most names, about 8.5 MB),
#     served identity, gzip and br: the time from the first request to the
#     parsed document (build/bench/network), then the whole install through
#     kemrit-driver with the driver's peak resident memory growth;
#   - a synthetic icon set of exactly 80 MiB, the largest accepted: the same;
#   - fluent-emoji (about 103 MB, over the cap): refused with the cap's text;
#   - answers of about 80 KB of gzip that inflate to just under the cap, made
#     of empty objects or empty arrays: catalog and install through
#     kemrit-driver, refused as invalid JSON, with the driver's peak resident
#     memory growth and what it still holds after;
#   - the parse's count against its memory budget (build/bench/json_budget):
#     material-symbols, the inflating answers and, when bench/search_scale.sh
#     has fetched @iconify/json into its cache, every published set under the
#     cap (the margin of the largest ones).
# The two @iconify-json packages are pinned in bench/network-data and fetched
# here with npm into BUILD_DIR/bench-network-data, never by tests.
#   bench/network.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-3}
data="$build/bench-network-data"

mkdir -p "$data"
if [ ! -d "$data/node_modules" ] || ! cmp -s "$root/bench/network-data/package-lock.json" "$data/package-lock.json"; then
  cp "$root/bench/network-data/package.json" "$root/bench/network-data/package-lock.json" "$data/"
  (cd "$data" && npm ci --ignore-scripts --no-audit --no-fund >/dev/null)
fi
packages="$data/node_modules/@iconify-json"

work=$(mktemp -d)
harness_pid=
cleanup() {
  if [ -n "$harness_pid" ]; then kill "$harness_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# An icon set of exactly 83,886,080 bytes: plain icons, then blanks.
node - "$work/synthetic.json" <<'EOF'
const fs = require("node:fs");
const cap = 83886080;
const parts = ['{"prefix":"synthetic","info":{"name":"Synthetic"},"width":24,"height":24,"icons":{'];
let size = parts[0].length + 2;
for (let i = 0; ; i++) {
  const body = `<path fill="currentColor" d="M${i % 97} ${i % 89}h${(i * 7) % 23}v${(i * 3) % 19}l4 4 ${"l1 2 ".repeat(40)}z"/>`;
  const entry = `${i ? "," : ""}${JSON.stringify(`icon-${i}`)}:${JSON.stringify({ body })}`;
  if (size + entry.length > cap - 4096) break;
  parts.push(entry);
  size += entry.length;
}
parts.push("}}");
const text = parts.join("");
fs.writeFileSync(process.argv[2], text + " ".repeat(cap - Buffer.byteLength(text)));
EOF

# Just under the cap, made of empty objects or empty arrays: some 80 KB of
# gzip each.
for shape in objects arrays; do
  node -e '
    const [file, element] = process.argv.slice(1);
    require("node:fs").writeFileSync(file, "[" + element.repeat(Math.floor((83886080 - 4) / 3)) + "{}]");' \
    "$work/inflate-$shape.json" "$([ "$shape" = objects ] && echo '{},' || echo '[],')"
done

routes="$work/routes.json"
node - "$routes" "$packages" "$work/synthetic.json" "$work" <<'EOF'
const fs = require("node:fs");
const [routes, packages, synthetic, work] = process.argv.slice(2);
const serve = (encoding, prefix, icons, info) => [
  { path: `/${encoding}/npm/@iconify-json/${prefix}/icons.json`, bodyFile: icons, encoding },
  { path: `/${encoding}/npm/@iconify-json/${prefix}/info.json`, bodyFile: info },
];
const ms = `${packages}/material-symbols`;
const list = [
  ...["identity", "gzip", "br"].flatMap((encoding) => serve(encoding, "material-symbols", `${ms}/icons.json`, `${ms}/info.json`)),
  { path: "/identity/npm/@iconify-json/synthetic/icons.json", bodyFile: synthetic },
  { path: "/identity/npm/@iconify-json/synthetic/info.json", json: { name: "Synthetic" } },
  ...serve("identity", "fluent-emoji", `${packages}/fluent-emoji/icons.json`, `${packages}/fluent-emoji/info.json`),
  // The repository too, so that its failure, the one reported, is the cap's.
  { path: "/repo/iconify/icon-sets/master/json/fluent-emoji.json", bodyFile: `${packages}/fluent-emoji/icons.json` },
  ...["/inflate/objects/collections", "/inflate/objects/npm/@iconify-json/inflate/icons.json"].map(
    (path) => ({ path, bodyFile: `${work}/inflate-objects.json`, encoding: "gzip" })),
  { path: "/inflate/arrays/iconify/icon-sets/master/json/inflate.json", bodyFile: `${work}/inflate-arrays.json`, encoding: "gzip" },
];
fs.writeFileSync(routes, JSON.stringify(list));
EOF

# The harness compresses every body before it reports ready.
exec {from_harness}< <(exec node "$root/tests/support/https_harness.mjs" --dir "$work/harness" --routes "$routes")
harness_pid=$!
read -r ready <&"$from_harness"
field() { node -p 'JSON.parse(process.argv[1])[process.argv[2]]' "$ready" "$1"; }
base=$(field base)
ca=$(field ca)

# A KEMRIT_TEST_NETWORK file whose every mirror serves the given encoding.
network_for() {
  local file="$work/network-$1.json"
  printf '{"ca":"%s","mirrors":["%s/%s/npm","%s/%s/npm","%s/%s/npm","%s/%s"],"repository":"%s/repo"}' \
    "$ca" "$base" "$1" "$base" "$1" "$base" "$1" "$base" "$1" "$base" > "$file"
  echo "$file"
}

kib() { awk -v f="$1:" '$1 == f { print $2 }' "/proc/$2/status"; }

# One command through the driver: how far its peak resident memory rose over
# the call (measured after a first call has warmed it up), and how much of
# that it still holds after.
#   call_with_driver NETWORK LABEL CMD ARGS DOCUMENT_BYTES
call_with_driver() {
  local network=$1 label=$2 cmd=$3 args=$4 document_bytes=$5 db="$work/install.sqlite" line before rss start end after held
  rm -f "$db" "$db-wal" "$db-shm"
  coproc DRIVER { KEMRIT_TEST_NETWORK="$network" exec "$build/kemrit-driver" "$db"; }
  echo '{"id":0,"cmd":"libraries"}' >&"${DRIVER[1]}"
  read -r line <&"${DRIVER[0]}"
  before=$(kib VmHWM "$DRIVER_PID")
  rss=$(kib VmRSS "$DRIVER_PID")
  start=$(date +%s%N)
  echo "{\"id\":1,\"cmd\":\"$cmd\",\"args\":$args}" >&"${DRIVER[1]}"
  read -r line <&"${DRIVER[0]}"
  end=$(date +%s%N)
  after=$(kib VmHWM "$DRIVER_PID")
  held=$(kib VmRSS "$DRIVER_PID")
  exec {DRIVER[1]}>&-
  wait "$DRIVER_PID" || true
  awk -v l="$label" -v ms="$(( (end - start) / 1000000 ))" -v g="$(( after - before ))" -v h="$(( held - rss ))" \
    -v d="$document_bytes" -v a="${line:0:120}" \
    'BEGIN { printf "%s ms=%s peak_rss_growth_mib=%.1f rss_held_after_mib=%.1f document_mib=%.1f growth_per_document=%.2f answer=%s\n", l, ms, g / 1024, h / 1024, d / 1048576, g * 1024 / d, a }'
}

install_with_driver() {
  call_with_driver "$1" "install prefix=$2" install "{\"prefix\":\"$2\"}" "$3"
}

ms_bytes=$(stat -c %s "$packages/material-symbols/icons.json")
for encoding in identity gzip br; do
  echo "== material-symbols, $encoding"
  network=$(network_for "$encoding")
  KEMRIT_TEST_NETWORK="$network" "$build/bench/network" material-symbols "$rounds"
  install_with_driver "$network" material-symbols "$ms_bytes"
done

echo "== synthetic icon set of exactly 80 MiB"
network=$(network_for identity)
KEMRIT_TEST_NETWORK="$network" "$build/bench/network" synthetic 1
install_with_driver "$network" synthetic "$(stat -c %s "$work/synthetic.json")"

echo "== fluent-emoji, $(( $(stat -c %s "$packages/fluent-emoji/icons.json") / 1048576 )) MiB: over the cap"
KEMRIT_TEST_NETWORK="$network" "$build/bench/network" fluent-emoji 1

echo "== answers inflating to just under the cap (gzip), refused as invalid JSON"
inflating_network="$work/network-inflating.json"
printf '{"ca":"%s","catalog":"%s/inflate/objects","mirrors":["%s/inflate/objects/npm","%s/inflate/objects/npm","%s/inflate/objects/npm","%s/inflate/objects/npm"],"repository":"%s/inflate/arrays"}' \
  "$ca" "$base" "$base" "$base" "$base" "$base" "$base" > "$inflating_network"
for shape in objects arrays; do
  echo "shape=$shape gzip_kib=$(( $(gzip -c "$work/inflate-$shape.json" | wc -c) / 1024 ))"
done
inflating_bytes=$(stat -c %s "$work/inflate-objects.json")
call_with_driver "$inflating_network" "catalog shape=objects" catalog '{}' "$inflating_bytes"
call_with_driver "$inflating_network" "install shapes=objects(4_mirrors),arrays(repository)" install '{"prefix":"inflate"}' \
  "$inflating_bytes"

echo "== the parse's count against its budget (4 times the document)"
"$build/bench/json_budget" "$packages/material-symbols/icons.json" "$work/inflate-objects.json" "$work/inflate-arrays.json" |
  sed "s|$packages/||g; s|$work/||g"
every_set="${KEMRIT_BENCH_CACHE:-$HOME/.cache/kemrit-bench}/iconify/node_modules/@iconify/json"
if [ -d "$every_set/json" ]; then
  # Every published set the cap lets through, and the list the catalog is made of.
  find "$every_set/json" -name '*.json' -size -83886081c | sort > "$work/every-set.txt"
  xargs "$build/bench/json_budget" "$every_set/collections.json" < "$work/every-set.txt" |
    sed "s|$every_set/||g" > "$work/every-set-budget.txt"
  echo "least margins:"
  grep '^document ' "$work/every-set-budget.txt" | sort -t= -k5 -n | head -5
  echo "largest documents:"
  grep '^document ' "$work/every-set-budget.txt" | sort -t= -k3 -n -r | head -5
  tail -1 "$work/every-set-budget.txt"
else
  echo "(every published set: bench/search_scale.sh fetches @iconify/json into its cache once)"
fi

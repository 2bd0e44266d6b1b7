#!/usr/bin/env bash
# Kemrit's one set-up script for a Debian 12 machine (run as root, or with sudo
# available):
#   ./setup.sh run    install what is missing, build, and start Kemrit
#   ./setup.sh test   install what is missing, build, and run every test
#   ./setup.sh build  install what is missing and build only
#   ./setup.sh format lay out every C++ file as .clang-format says
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
mode=${1:-run}

say() { printf '\n== %s\n' "$*"; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  mapfile -t wanted < <(grep -v -e '^#' -e '^$' packages.txt)
  local missing=()
  for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    say "installing Debian packages: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
  if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    echo "Node.js 20 or later with npm is needed (the machine's own installation); none was found." >&2
    exit 1
  fi
  local major
  major=$(node -p 'process.versions.node.split(".")[0]')
  if [ "$major" -lt 20 ]; then
    echo "Node.js 20 or later is needed; this machine has $(node --version)." >&2
    exit 1
  fi
}

# npm packages, exactly as their lock files pin them.
install_node_packages() {
  for dir in data/icon-sets tests/e2e ui; do
    if [ ! -d "$dir/node_modules" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
      say "npm ci in $dir"
      (cd "$dir" && npm ci --ignore-scripts --no-audit --no-fund)
    fi
  done
}

build() {
  local dir=$1; shift
  say "building $dir"
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir"
}

# Every C++ file of the repository, tracked or new, NUL-separated; ignored
# files (node_modules, the build trees) stay out.
cxx_files() {
  git ls-files -z --cached --others --exclude-standard -- '*.h' '*.hpp' '*.cpp' '*.cc' '*.c' |
    while IFS= read -r -d '' file; do
      if [ -f "$file" ]; then printf '%s\0' "$file"; fi
    done
}

check_format() {
  say "checking the C++ layout ($(clang-format --version)); ./setup.sh format applies it"
  cxx_files | xargs -0 -r clang-format --dry-run --Werror
}

run_tests() {
  local failed=0
  check_format || failed=1

  say "checking the embedded icon-set documents against their pinned packages"
  node data/icon-sets/compose.mjs --check || failed=1

  say "linting the page (ESLint: the rules of hooks, the import direction, unused code and exports)"
  (cd ui && npm run --silent lint) || failed=1

  build build-asan -DCMAKE_BUILD_TYPE=Debug -DKEMRIT_SANITIZE=ON
  say "unit tests under AddressSanitizer and UBSan"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j"$(nproc)" || failed=1

  say "all tests"
  ctest --test-dir build --output-on-failure -j"$(nproc)" || failed=1
  return $failed
}

install_packages
if [ "$mode" = format ]; then
  say "laying out every C++ file"
  cxx_files | xargs -0 -r clang-format -i
  exit 0
fi
install_node_packages
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo

case "$mode" in
  build) ;;
  test) run_tests ;;
  run)
    say "starting Kemrit"
    exec build/vellox
    ;;
  *)
    echo "usage: $0 [run|test|build|format]" >&2
    exit 2
    ;;
esac

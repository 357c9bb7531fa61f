#!/usr/bin/env bash
# Installs what Zintu needs on Debian 12, builds it, then plays or tests.
#   scripts/setup.sh play [zintu options...]   build (release) and start the game
#   scripts/setup.sh test                      build (release) and run every test
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(build-essential cmake ninja-build pkg-config ccache
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-gfx-dev
  fonts-dejavu-core libtweeny-dev libssl-dev nlohmann-json3-dev libsqlite3-dev
  libcurl4-openssl-dev libboost-dev libgtest-dev libgmock-dev libbenchmark-dev)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    sudo apt-get update -qq
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "Missing packages. Run this first, then run this command again:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

mode=${1:-play}
shift || true
jobs=$(nproc)
# The test build is what CI runs: there a warning fails the build.
werror=OFF
[ "$mode" = test ] && werror=ON
cmake --preset release -DZINTU_WERROR=$werror >/dev/null
cmake --build --preset release -j "$jobs"

case "$mode" in
  play)
    exec build/release/bin/zintu "$@"
    ;;
  test)
    cd build/release
    ctest --output-on-failure -j "$jobs" --timeout 600
    ;;
  *)
    echo "usage: scripts/setup.sh play|test" >&2
    exit 2
    ;;
esac

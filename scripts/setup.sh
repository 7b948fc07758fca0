#!/usr/bin/env bash
# Installs, from Debian's packages and only when missing, everything the
# project needs to build, test and run.  Safe to run again.
set -euo pipefail

PACKAGES=(
  # toolchain
  cmake ninja-build g++ ccache pkg-config git
  # test and benchmark frameworks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # libraries the system links
  libsqlite3-dev libtiff-dev libtinyxml-dev libssl-dev
  qtbase5-dev qtbase5-dev-tools libqt5charts5-dev libqt5svg5-dev
  # tools the tests check our output with
  sqlite3 libtiff-tools python3 python3-numpy ffmpeg sox libxml2-utils xvfb xauth
)
# Later subsystems append to this list in scripts/packages.d/*.txt (one per line).
shopt -s nullglob
for f in "$(dirname "$0")"/packages.d/*.txt; do
  while read -r p; do [[ -n "$p" && "$p" != \#* ]] && PACKAGES+=("$p"); done < "$f"
done

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "setup: all packages present"
fi

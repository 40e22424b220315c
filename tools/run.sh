#!/usr/bin/env bash
# Builds a release build, prepares the working folder work/ with the demo data
# on first start, and starts the program there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBOAT_TESTS=OFF -DBOAT_BENCHMARKS=OFF
cmake --build build/release
mkdir -p work
for d in Projects Hulls Motors Props Test Pictures Help; do mkdir -p "work/$d"; done
if [ -x build/release/tools/makedemo ] && [ ! -f work/Hulls/AllHulls.hub ]; then
  build/release/tools/makedemo demo work
fi
# The compiled help, fresh at every start (absent when chmcmd was missing).
cp -f build/release/Help/*.chm work/Help/ 2>/dev/null || true
cd work && exec ../build/release/src/boatsim

#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
# Without a display it starts under Xvfb and saves a screenshot of the first window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUWB_BUILD_TESTS=OFF
cmake --build build --target uwbassistant -j"$(nproc)"
cd build
if [ -n "${DISPLAY:-}" ]; then
  exec ./bin/uwbassistant
fi
shot="$(pwd)/screenshot.png"
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  ./bin/uwbassistant & pid=$!
  sleep 6
  import -window root "'"$shot"'" || true
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true'
echo "No display: the program ran under Xvfb; its first window is saved in $shot"

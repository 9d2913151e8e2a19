#!/usr/bin/env bash
# Installs what is missing, builds optimised with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs each fuzzer for a bounded time, then every test headless under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs="$(nproc)"

# Fuzzing: a separate clang build; its output goes to a log that is shown only on failure.
if ls fuzz/fuzz_*.cpp >/dev/null 2>&1; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DUWB_BUILD_FUZZERS=ON -DUWB_BUILD_TESTS=OFF -DUWB_BUILD_BENCHMARKS=OFF >/dev/null
  for f in fuzz/fuzz_*.cpp; do
    name="$(basename "$f" .cpp)"
    cmake --build build-fuzz --target "$name" -j"$jobs" >/dev/null
    mkdir -p build-fuzz/corpus/"$name"
    # Seeds kept with the sources (read only: new inputs go to the first folder).
    seeds=()
    if [ -d fuzz/corpus/"$name" ]; then seeds=(fuzz/corpus/"$name"); fi
    # Words it splices into its inputs, where the fuzzer has them.
    dict=()
    if [ -f fuzz/"$name".dict ]; then dict=(-dict=fuzz/"$name".dict); fi
    # Under Xvfb: the views' fuzzer builds real windows.
    if ! ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s "-screen 0 1600x1000x24 +extension GLX -noreset" \
        ./build-fuzz/bin/"$name" "${dict[@]}" -max_total_time="${FUZZ_SECONDS:-45}" \
        -max_len=4096 -print_final_stats=1 -artifact_prefix=build-fuzz/"$name"- build-fuzz/corpus/"$name" "${seeds[@]}" >build-fuzz/"$name".log 2>&1; then
      tail -n 60 build-fuzz/"$name".log
      echo "fuzzer $name found a fault"
      exit 1
    fi
    echo "fuzzer $name: $(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' build-fuzz/"$name".log | tail -n 1), no fault"
  done
fi

# The default configuration (RelWithDebInfo: optimised, with the tests and the benchmarks, as a
# plain `cmake -S . -B build` makes it and as scripts/run.sh builds the program) with the
# sanitizers added: what fails to compile in any of them fails here, and the tests run optimised.
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUWB_SANITIZE=ON
cmake --build build-test -j"$jobs"
export LC_ALL=C.UTF-8
# -noreset: by default the X server resets whenever its last client leaves, and a test that
# connects during that reset fails to start; with many short test programs that happens.
xvfb-run -a -s "-screen 0 1600x1000x24 +extension GLX -noreset" \
  ctest --test-dir build-test --output-on-failure -j"$jobs"

#!/usr/bin/env bash
# Builds everything and runs every test: a plain build under a virtual X display,
# then the libraries and the converters under AddressSanitizer+UndefinedBehaviorSanitizer,
# then the multi-threaded cases under ThreadSanitizer, then each reader of outside bytes
# under libFuzzer for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --tests
bash scripts/prepare-test-env.sh

jobs=${VELMOR_JOBS:-$(nproc)}
export CTEST_OUTPUT_ON_FAILURE=1
# Each stage reports its wall time and the processor time it used, to keep the run's budget in view.
TIMEFORMAT='-- stage took %0R s (processor %0U s user, %0S s system)'

time {
  cmake -S . -B build -G Ninja
  cmake --build build -j "$jobs"
}
time (cd build && xvfb-run -a -s "-screen 0 1280x1024x24" ctest -j "$jobs" --no-tests=error --timeout 900)

sanitized_folders="platform/base;platform/math;platform/stream;platform/toolkit;platform/projection;platform/model;platform/fileparser;platform/cache;platform/gltf;platform/engine;common;tools;tiles3d;s3m"

time {
  cmake -S . -B build-asan -G Ninja -DVELMOR_SANITIZER=address "-DVELMOR_FOLDERS=$sanitized_folders"
  cmake --build build-asan -j "$jobs"
}
# The drawing tests (label gl) need the virtual display of the first run and are checked there.
time (cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest -j "$jobs" --no-tests=error --timeout 900 -LE gl)

# Only the cases where several threads share state: workers, logs, folders, projections,
# parsers and the 3D Tiles export with its eight workers.
threaded_tests='Thread|Concurren|EightWorkers|MkDirEx|KxLogFile|KxPrjCoordSys|ExportEndToEnd|OsgbToS3MB'
threaded_targets="platform_toolkit_tests platform_stream_tests platform_projection_tests platform_model_tests platform_fileparser_tests platform_cache_tests tiles3d_tests s3m_tests"
time {
  cmake -S . -B build-tsan -G Ninja -DVELMOR_SANITIZER=thread "-DVELMOR_FOLDERS=$sanitized_folders"
  cmake --build build-tsan -j "$jobs" --target $threaded_targets
}
# Test programs that this build leaves out show up as *_NOT_BUILT entries.
time (cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
   ctest -j "$jobs" --no-tests=error --timeout 900 -R "$threaded_tests" -E '_NOT_BUILT')

# The readers' harnesses (fuzz/, docs/fuzzing.md): a clang build of the folders they need.
fuzz_folders="platform/base;platform/math;platform/stream;platform/toolkit;platform/projection;platform/model;platform/fileparser;platform/cache;platform/gltf;platform/engine;common;tiles3d;fuzz"
time {
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVELMOR_SANITIZER=fuzzer "-DVELMOR_FOLDERS=$fuzz_folders"
  cmake --build build-fuzz -j "$jobs" --target fuzzers
}
time bash scripts/fuzz.sh 20

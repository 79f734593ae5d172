#!/usr/bin/env bash
# Builds everything and runs every test, in three builds of their own folders:
#   build-check  plain (gcc): everything, with the drawing tests under a virtual X display and the
#                tests of the folders that the sanitizer build leaves out;
#   build-fuzz   clang with AddressSanitizer+UndefinedBehaviorSanitizer and libFuzzer's coverage:
#                the libraries and converters with their tests, then each reader's harness for a
#                short while (docs/fuzzing.md);
#   build-tsan   ThreadSanitizer: the cases where several threads share state.
# Each test program is built and run in one of the first two only (cmake/Velmor.cmake).
# The test builds optimise lightly and keep line tables only (enough for every stack trace): that
# halves the build time of -O2 -g, which dominates the run. Every build compiles the libraries'
# files in batches (CMake's unity build): a file spends most of its compile time in the headers of
# OpenSceneGraph and Qt, and a batch parses them once. The sanitizer builds batch their test
# programs too; the plain build compiles the test programs of the widgets and the drawing tests
# one file at a time, as they are written. Users' builds (scripts/run.sh) compile every file on
# its own.
# No test waits on a delay for work of another thread or for the screen: a test that presses
# Cancel, waits on a worker or reads the screen acts on a state it can see (a progress step, a
# request the server holds, a file the pager has read). Such a test passes 30 runs in a row on
# two cores: taskset -c 0,1 ctest -R NAME --repeat until-fail:30
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --tests
bash scripts/prepare-test-env.sh

jobs=${VELMOR_JOBS:-$(nproc)}
export CTEST_OUTPUT_ON_FAILURE=1
# Each stage reports its wall time and the processor time it used, to keep the run's budget in view.
TIMEFORMAT='-- stage took %0R s (processor %0U s user, %0S s system)'
light_flags="-O1 -g1 -DNDEBUG"
test_build_options=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
                    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$light_flags" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$light_flags")

sanitized_folders="platform/base;platform/math;platform/stream;platform/toolkit;platform/projection;platform/model;platform/fileparser;platform/cache;platform/gltf;platform/engine;common;tools;tiles3d;s3m"

time {
  cmake -S . -B build-check "${test_build_options[@]}" -DCMAKE_UNITY_BUILD=ON -DVELMOR_UNITY_TESTS=OFF \
    "-DVELMOR_TESTS_ELSEWHERE=$sanitized_folders"
  cmake --build build-check -j "$jobs"
}
time (cd build-check && xvfb-run -a -s "-screen 0 1280x1024x24" ctest -j "$jobs" --no-tests=error --timeout 900)

time {
  CC=clang CXX=clang++ cmake -S . -B build-fuzz "${test_build_options[@]}" -DCMAKE_UNITY_BUILD=ON -DVELMOR_SANITIZER=fuzzer \
    "-DVELMOR_FOLDERS=$sanitized_folders;fuzz" -DVELMOR_DRAWING_TESTS=OFF
  cmake --build build-fuzz -j "$jobs"
}
time (cd build-fuzz && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest -j "$jobs" --no-tests=error --timeout 900)
time bash scripts/fuzz.sh 20

# Only the cases where several threads share state: workers, logs, folders, projections,
# parsers and the 3D Tiles export with its eight workers.
tsan_suppressions=$PWD/scripts/tsan.supp
threaded_tests='Thread|Concurren|EightWorkers|MkDirEx|KxLogFile|KxPrjCoordSys|ExportEndToEnd|OsgbToS3MB'
threaded_targets="platform_toolkit_tests platform_stream_tests platform_projection_tests platform_model_tests platform_fileparser_tests platform_cache_tests tiles3d_tests s3m_tests"
time {
  cmake -S . -B build-tsan "${test_build_options[@]}" -DCMAKE_UNITY_BUILD=ON -DVELMOR_SANITIZER=thread "-DVELMOR_FOLDERS=$sanitized_folders"
  cmake --build build-tsan -j "$jobs" --target $threaded_targets
}
# Test programs that this build leaves out show up as *_NOT_BUILT entries.
time (cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$tsan_suppressions \
   ctest -j "$jobs" --no-tests=error --timeout 900 -R "$threaded_tests" -E '_NOT_BUILT')

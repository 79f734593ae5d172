#!/usr/bin/env bash
# Runs the libFuzzer harnesses of fuzz/ (built in build-fuzz, see docs/fuzzing.md) for SECONDS
# each, NAMES or all of them, as many at a time as there are cores. Each grows its working corpus
# in build-fuzz/corpus/<name> from the seeds in fuzz/<name>/corpus; a finding is written to
# build-fuzz/findings/ and fails the run.
#   scripts/fuzz.sh SECONDS [NAME...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: scripts/fuzz.sh SECONDS [NAME...]}
shift
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for folder in fuzz/*/corpus; do names+=("$(basename "$(dirname "$folder")")"); done
fi

mkdir -p build-fuzz/findings build-fuzz/logs
run_one() {
  local name=$1
  local corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  # -timeout and -rss_limit_mb turn a slow or greedy input into a finding too.
  if build-fuzz/fuzz/fuzz_"$name" "$corpus" "fuzz/$name/corpus" -max_total_time="$seconds" -timeout=10 \
       -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$name-" \
       > "build-fuzz/logs/$name.log" 2>&1; then
    echo "$name: $(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/logs/$name.log") executions, no finding"
  else
    echo "$name: FINDING (build-fuzz/logs/$name.log)"
    grep -E 'ERROR|runtime error|SUMMARY|Test unit written' "build-fuzz/logs/$name.log" | head -5
    return 1
  fi
}

status=0
parallel=$(nproc)
pids=()
for name in "${names[@]}"; do
  run_one "$name" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$parallel" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status

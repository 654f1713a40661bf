# Stages of a test run, for scripts/test.sh (sourced, not run).
#
# A stage is one named command. Its seconds and result go to the run's
# table, which is printed when the run ends, however it ends; a run that
# fails names the failing stage in its last line.
#
# Stages run either in the foreground, with their output on the terminal,
# or in a background lane: a function started with `start_lane` that runs
# its stages one after another at low priority, each stage's output in a
# log of its own under $stage_logs. The foreground waits for a lane's stage
# with `await`, which then shows that stage's log (all of it when it
# failed, its last lines otherwise).
#
# The caller sets stage_logs (a folder) before the first stage.

stage_started=$SECONDS
stage_pids=()
stage_cleanup=() # folders removed when the run ends

stage_file() { printf '%s/%s' "$stage_logs" "$(tr -c 'a-zA-Z0-9\n' - <<<"$1")"; }

# Runs a stage's command and records it; returns the command's status.
run_stage() {
  local name=$1 start=$SECONDS status=0
  shift
  "$@" || status=$?
  local result=passed
  [ "$status" -eq 0 ] || result=failed
  printf '%s\t%s\t%s\n' "$name" $((SECONDS - start)) "$result" >>"$stage_logs/stages.tsv"
  return "$status"
}

# A stage in the foreground: the run stops when it fails.
stage() {
  local name=$1
  shift
  echo "== $name"
  run_stage "$name" "$@" || end_run
}

# A stage inside a lane: output to its log; a ".done" file marks its end.
lane_stage() {
  local name=$1 file
  shift
  file=$(stage_file "$name")
  local status=0
  run_stage "$name" "$@" >"$file.log" 2>&1 </dev/null || status=$?
  echo "$status" >"$file.done"
  return "$status"
}

# Starts FUNCTION as a lane in the background, niced to LEVEL. Each lane
# is a process group of its own, so that a run that ends early stops it
# whole.
start_lane() {
  local level=$1 function=$2
  set -m
  (renice -n "$level" -p "$BASHPID" >/dev/null; "$function") &
  set +m
  stage_pids+=($!)
}

# Waits for a lane's stage to end and shows its log. The run stops when it
# failed, or when its lane stopped before reaching it.
await() {
  local name=$1 file
  file=$(stage_file "$name")
  echo "== $name (in the background; log: $file.log)"
  while [ ! -e "$file.done" ] && lane_running; do
    sleep 1
  done
  if [ "$(cat "$file.done" 2>/dev/null)" = 0 ]; then
    tail -n 5 "$file.log"
    return 0
  fi
  [ -e "$file.log" ] && tail -n 100 "$file.log"
  end_run
}

lane_running() {
  local pid
  for pid in "${stage_pids[@]}"; do
    kill -0 "$pid" 2>/dev/null && return 0
  done
  return 1
}

# Prints the table and ends the run: passed when every stage recorded
# passed, failed otherwise, naming the first stage that failed.
end_run() {
  trap - EXIT
  local pid
  for pid in "${stage_pids[@]}"; do
    kill -TERM -- "-$pid" 2>/dev/null || true
  done
  [ ${#stage_cleanup[@]} -eq 0 ] || rm -rf "${stage_cleanup[@]}"
  local table=$stage_logs/stages.tsv failed
  echo
  echo "== stages"
  printf '%-44s %8s  %s\n' stage seconds result
  [ -e "$table" ] && awk -F'\t' '{ printf "%-44s %8d  %s\n", $1, $2, $3 }' "$table"
  printf '%-44s %8d\n' "whole run (wall)" $((SECONDS - stage_started))
  failed=$(awk -F'\t' '$3 == "failed" { print $1; exit }' "$table" 2>/dev/null || true)
  if [ -n "$failed" ]; then
    echo "test: FAILED at stage \"$failed\""
    exit 1
  fi
  if [ "${1:-}" != finished ]; then
    echo "test: FAILED: the run stopped before its end (see above)"
    exit 1
  fi
  echo "test: all stages passed in $((SECONDS - stage_started)) s"
  exit 0
}

begin_run() {
  mkdir -p "$stage_logs"
  rm -f "$stage_logs"/*
  trap end_run EXIT
  trap 'exit 130' INT TERM
}

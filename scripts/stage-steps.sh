# Sourced by the test stages that run in steps (scripts/test.d/40-windows.sh, 70-web.sh):
# each step's time and outcome, gathered for the stage's closing lines.
#
#   step_done NAME STATUS    after each step: its time since the last, FAILED unless 0
#   $failed                  1 once a step failed
#   $timings                 one line per step
failed=0
timings=""
step_start=$SECONDS

step_done() {  # step_done NAME STATUS
  timings+="  $1: $((SECONDS - step_start)) s$([ "$2" = 0 ] || echo ' (FAILED)')"$'\n'
  [ "$2" = 0 ] || failed=1
  step_start=$SECONDS
}

# Sourced by the build and CI scripts. `lap NAME COMMAND...` runs the command and then prints
# "lap: NAME: N s", so that a run's output shows where its time went; the command's exit status
# is passed on (and named in the line when it failed). The line goes to standard error, so that a
# command whose output is captured keeps it clean.
lap() {
  local name=$1 started=$SECONDS status=0
  shift
  "$@" || status=$?
  echo "lap: $name: $((SECONDS - started)) s$([ "$status" -eq 0 ] || echo ", failed with status $status")" >&2
  return "$status"
}

# `quietly COMMAND...`: the command with its standard output dropped (errors still show), for a
# lap whose command talks too much.
quietly() { "$@" >/dev/null; }

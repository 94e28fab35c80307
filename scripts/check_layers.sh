#!/usr/bin/env bash
# Checks that every #include of the library and the programs points down the
# layers (ARCHITECTURE.md): a file may include its own folder and the folders
# below it. The exceptions below are the few places where a lower layer reads
# one header of a higher one; ARCHITECTURE.md says why for each.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(core frame startup hafile modules cmdfile output modelfiles includes extras simulation program models)

# "including-file included-file" pairs allowed against the direction.
allowed=(
  "frame/arithmetic_checks.cpp startup/kvbas1.hpp"
  "frame/end_of_run.cpp startup/close_position.hpp"
  "frame/end_of_run.cpp startup/date_time.hpp"
  "frame/end_of_run.cpp startup/duplicate_policy.hpp"
  "frame/end_of_run.cpp startup/report_file.hpp"
  "frame/end_of_run.cpp startup/kvbas1.hpp"
  "frame/end_of_run.cpp startup/run_control.hpp"
  "frame/io_reports.cpp startup/run_control.hpp"
  "frame/io_reports.cpp startup/unit_table.hpp"
  "frame/message_engine.cpp startup/install_params.hpp"
  "frame/message_engine.cpp startup/run_control.hpp"
  "frame/message_engine.cpp startup/unit_table.hpp"
  "frame/strings.cpp startup/install_params.hpp"
  "frame/warning_counter.cpp startup/run_control.hpp"
  "startup/open_sequential.cpp hafile/hafile.hpp"
)

rank() {
  local d=$1 i
  for i in "${!layers[@]}"; do
    if [ "${layers[$i]}" = "$d" ]; then echo "$i"; return; fi
  done
  echo -1
}

bad=0
while IFS= read -r f; do
  top=${f%%/*}
  rf=$(rank "$top")
  [ "$rf" -ge 0 ] || continue
  while IFS= read -r inc; do
    it=${inc%%/*}
    ri=$(rank "$it")
    [ "$ri" -ge 0 ] || continue
    if [ "$ri" -gt "$rf" ]; then
      ok=0
      for a in "${allowed[@]}"; do
        [ "$a" = "$f $inc" ] && ok=1
      done
      if [ "$ok" = 0 ]; then
        echo "layer violation: $f includes $inc ($top is below $it)"
        bad=1
      fi
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$f")
done < <(git ls-files '*.cpp' '*.hpp' '*.h')
if [ "$bad" = 0 ]; then echo "layers: every include points down"; fi
exit "$bad"

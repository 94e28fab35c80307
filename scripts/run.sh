#!/usr/bin/env bash
# Installs what the build lacks, builds the two programs and runs each on its
# sample Command file (tools/sample/<program>.cmf) in build/run/<program>/,
# where each run writes its LOG file and outputs; then a summary: each
# program's exit status, its LOG file and every output its Command file
# names, with size and headers. Exits with 1 when a program fails or an
# output it names is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target tessarex parvose8 basedata makedb

# The files a Command file names for the run to write: the LOG, Display and
# CVL files, and each data file that is not there before the run.
named_outputs() {
  local cmf=$1 dir=$2 line key val
  while IFS= read -r line; do
    line=${line%%!*}
    line=${line%%;*}
    [[ $line == *=* ]] || continue
    key=$(echo "${line%%=*}" | tr '[:upper:]' '[:lower:]' | xargs)
    val=$(echo "${line#*=}" | xargs)
    case "$key" in
      "log file" | "display file") echo "$val" ;;
      "cvl file") [[ $val == *.* ]] && echo "$val" || echo "$val.cvl" ;;
      file\ *) [ -e "$dir/$val" ] || echo "$val" ;;
    esac
  done <"$cmf"
}

declare -A status outs
for p in tessarex parvose8; do
  echo "== $p"
  dir="build/run/$p"
  mkdir -p "$dir"
  cmf="$top/tools/sample/$p.cmf"
  # The folder is this script's own: the outputs of its last run are cleared
  # so that the summary shows what this run wrote.
  rm -f "$dir"/*.har "$dir"/*.cvl "$dir"/*.dsp "$dir"/*.log
  outs[$p]=$(named_outputs "$cmf" "$dir")
  set +e
  (cd "$dir" && "$top/build/bin/$p" -cmf "$cmf" </dev/null)
  status[$p]=$?
  set -e
done

echo
echo "== Summary (outputs in build/run/<program>/)"
fail=0
for p in tessarex parvose8; do
  dir="build/run/$p"
  if [ "${status[$p]}" -eq 0 ]; then
    echo "$p: exit 0, completed"
  else
    echo "$p: exit ${status[$p]}, FAILED (its LOG file says why)"
    fail=1
  fi
  while IFS= read -r f; do
    [ -n "$f" ] || continue
    path="$dir/$f"
    if [ ! -f "$path" ]; then
      printf '  %-34s MISSING\n' "$path"
      fail=1
      continue
    fi
    size=$(stat -c %s "$path")
    if headers=$(./build/bin/makedb --list "$path" 2>/dev/null); then
      printf '  %-34s %12s bytes  %5d headers\n' "$path" "$size" "$(grep -c . <<<"$headers")"
    else
      printf '  %-34s %12s bytes\n' "$path" "$size"
    fi
  done <<<"${outs[$p]}"
done
echo "List the headers of a header-array file: ./build/bin/makedb --list FILE"
exit $fail

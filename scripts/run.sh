#!/usr/bin/env bash
# Installs what the build lacks, builds the two programs and runs each sample
# of tools/sample/ in a folder of its own, build/run/<sample>/ (the sample's
# file name without its suffix): every Command file (.cmf, with -cmf) and
# every Stored-input file (.sti, with -sti), each by the program its name
# begins with. Then a summary: each run's exit status, and every output a
# Command file names, with size and headers; the spreadsheet (CSV) files are
# checked to open as tables (scripts/check_csv.py, where python3 is), and a
# file the model reads that is not there is listed as an input. Exits with 1
# when a run fails, an output it names is missing, an input is not there or
# a spreadsheet file is not a table. MK_BUILD_TYPE sets the build type (RelWithDebInfo by
# default), MK_WERROR=ON makes a warning fail the build.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${MK_BUILD_TYPE:-RelWithDebInfo}" \
  -DMK_WERROR="${MK_WERROR:-OFF}" >/dev/null
cmake --build build -j "${JOBS:-$(nproc)}" --target tessarex parvose8 basedata makedb

# The files a Command file names for the run to write: the LOG, Display and
# CVL files, the files of its xfile statements, and each data file that is
# not there before the run; and, as "input:NAME", each file the model reads
# (old in its description, tools/models/PROGRAM.txt) that is not there.
named_outputs() {
  local cmf=$1 dir=$2 prog=$3 line key val mode
  while IFS= read -r line; do
    line=${line%%!*}
    line=${line%%;*}
    if [[ $line =~ ^[[:space:]]*[xX][fF][iI][lL][eE].*\"([^\"]+)\" ]]; then
      echo "${BASH_REMATCH[1]}"
      continue
    fi
    [[ $line == *=* ]] || continue
    key=$(echo "${line%%=*}" | tr '[:upper:]' '[:lower:]' | xargs)
    val=$(echo "${line#*=}" | xargs)
    case "$key" in
      "log file" | "display file") echo "$val" ;;
      "cvl file") [[ $val == *.* ]] && echo "$val" || echo "$val.cvl" ;;
      file\ *)
        mode=$(awk -v n="${key#file }" '$1 == "file" && tolower($2) == n { print $3 }' \
          "tools/models/$prog.txt")
        if [ "$mode" = old ]; then
          [ -e "$dir/$val" ] || echo "input:$val"
        else
          [ -e "$dir/$val" ] || echo "$val"
        fi
        ;;
    esac
  done <"$cmf"
}

samples=()
declare -A status outs
for f in tools/sample/*.cmf tools/sample/*.sti; do
  [ -f "$f" ] || continue
  name=$(basename "$f")
  stem=${name%.*}
  prog=${stem%%-*}
  case "$name" in *.cmf) how=-cmf ;; *) how=-sti ;; esac
  samples+=("$stem")
  echo "== $stem ($prog $how tools/sample/$name)"
  dir="build/run/$stem"
  mkdir -p "$dir"
  # The folder is this script's own: the outputs of its last run are cleared
  # so that the summary shows what this run wrote.
  rm -f "$dir"/*.har "$dir"/*.cvl "$dir"/*.dsp "$dir"/*.dis "$dir"/*.log "$dir"/*.csv
  outs[$stem]=""
  [ "$how" = -sti ] || outs[$stem]=$(named_outputs "$f" "$dir" "$prog")
  set +e
  (cd "$dir" && "$top/build/bin/$prog" "$how" "$top/$f" </dev/null)
  status[$stem]=$?
  set -e
  # A Stored-input file names its outputs in answers: what the run left in
  # its cleared folder.
  if [ "$how" = -sti ]; then
    outs[$stem]=$(cd "$dir" && ls -1 -- *.har *.cvl *.dsp *.dis *.log *.csv 2>/dev/null || true)
  fi
done

echo
echo "== Summary (outputs in build/run/<sample>/)"
fail=0
csvs=()
for s in "${samples[@]}"; do
  dir="build/run/$s"
  if [ "${status[$s]}" -eq 0 ]; then
    echo "$s: exit 0, completed"
  else
    echo "$s: exit ${status[$s]}, FAILED (its LOG file says why)"
    fail=1
  fi
  while IFS= read -r f; do
    [ -n "$f" ] || continue
    if [[ $f == input:* ]]; then
      printf '  %-50s input, not found\n' "$dir/${f#input:}"
      fail=1
      continue
    fi
    path="$dir/$f"
    if [ ! -f "$path" ]; then
      printf '  %-50s MISSING\n' "$path"
      fail=1
      continue
    fi
    size=$(stat -c %s "$path")
    if [[ $f == *.csv ]]; then
      csvs+=("$path")
      printf '  %-50s %12s bytes  spreadsheet file\n' "$path" "$size"
    elif headers=$(./build/bin/makedb --list "$path" 2>/dev/null); then
      printf '  %-50s %12s bytes  %5d headers\n' "$path" "$size" "$(grep -c . <<<"$headers")"
    else
      printf '  %-50s %12s bytes\n' "$path" "$size"
    fi
  done <<<"${outs[$s]}"
done
if [ ${#csvs[@]} -gt 0 ]; then
  if command -v python3 >/dev/null; then
    python3 scripts/check_csv.py "${csvs[@]}" || fail=1
  else
    echo "(python3 is not installed: the spreadsheet files were not checked)"
  fi
fi
echo "List the headers of a header-array file: ./build/bin/makedb --list FILE"
exit $fail

#!/usr/bin/env bash
# Checks that every #include of the library and the programs points down the
# layers (ARCHITECTURE.md): a file may include its own folder and the folders
# below it. The one exception below is the one place where a lower layer
# reads a header of a higher one; ARCHITECTURE.md says why. Given a build
# folder, also checks the symbols of every object of the layers' libraries
# (see below).
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(core frame startup hafile modules cmdfile output modelfiles includes extras simulation program models)

# "including-file included-file" pairs allowed against the direction.
allowed=(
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

# With a build folder (bash scripts/check_layers.sh build): every object of a
# layer's library, whether or not a test of its own layer links it, calls
# down too. A symbol an object needs that no library of its own layer or
# below defines, and a higher layer's library does, fails; but the one
# listed exception (the same as the includes' above).
if [ $# -ge 1 ]; then
  build=$1
  symbols_allowed=("startup RCREPW")
  lib_layers=()
  for l in "${layers[@]}"; do [ "$l" = models ] || lib_layers+=("$l"); done
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  for i in "${!lib_layers[@]}"; do
    a="$build/libmk_${lib_layers[$i]}.a"
    [ -f "$a" ] || { echo "no library $a: build first"; exit 1; }
    # What the layer defines ("kind symbol"), and what each object needs
    # ("object symbol").
    nm --defined-only -g "$a" | awk 'NF >= 3 {print $2, $3}' | sort -u > "$tmp/def_$i"
    nm -A -u "$a" | awk '{o = $1; sub(/^[^:]*:/, "", o); sub(/:$/, "", o); print o, $NF}' |
      sort -u > "$tmp/need_$i"
  done
  sbad=0
  for i in "${!lib_layers[@]}"; do
    for ((j = 0; j <= i; j++)); do awk '{print $2}' "$tmp/def_$j"; done | sort -u > "$tmp/low"
    : > "$tmp/high"
    for ((j = i + 1; j < ${#lib_layers[@]}; j++)); do
      awk -v l="${lib_layers[$j]}" '$1 ~ /^[TDBR]$/ {print $2, l}' "$tmp/def_$j" >> "$tmp/high"
    done
    while read -r obj sym up; do
      name=$(echo "$sym" | c++filt)
      ok=0
      for a in "${symbols_allowed[@]}"; do
        [ "${a%% *}" = "${lib_layers[$i]}" ] && [[ "$name" == *"::${a#* }("* ]] && ok=1
      done
      if [ "$ok" = 0 ]; then
        echo "layer violation: ${lib_layers[$i]}/${obj%.o} calls $name, which $up defines"
        sbad=1
      fi
    done < <(awk 'NR == FNR {low[$1] = 1; next} FILENAME == ARGV[2] {if (!($1 in up)) up[$1] = $2; next}
                 !($2 in low) && ($2 in up) {print $1, $2, up[$2]}' "$tmp/low" "$tmp/high" "$tmp/need_$i")
  done
  if [ "$sbad" = 0 ]; then echo "layers: every symbol a layer needs is its own or below"; fi
  [ "$sbad" = 0 ] || bad=1
fi
exit "$bad"

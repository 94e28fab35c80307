#!/usr/bin/env bash
# Checks that every #include of the library and the programs points down the
# layers (ARCHITECTURE.md): a file may include its own folder and the folders
# below it. The one exception below is the one place where a lower layer
# reads a header of a higher one; ARCHITECTURE.md says why.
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
exit "$bad"

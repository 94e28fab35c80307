#!/usr/bin/env bash
# A change of a model's description, made as the model's developer makes it,
# builds and leaves every test green but for the pins the change is meant to
# move. The experiments share one copy of the source, BUILD/experiments/src,
# built in BUILD/experiments/build against BUILD's libraries of the layers
# (they do not depend on a description): each experiment makes the copy the
# source with its own change, rewriting only the files whose contents
# differ, builds every program, tool and test program of the copy (the
# compiler cache, where the machine has ccache) and runs every test program,
# JOBS at a time, as scripts/repin.sh runs them, so that the pins of the copy
# are remade; what moved is printed. One experiment runs at a time (a lock in
# BUILD/experiments); the copy is kept, so that the next one builds only
# what its change and the last one's touch.
#
#   bash scripts/description_experiment.sh BUILD NAME [CMAKE-ARGUMENTS...]
#
# NAME is the change:
#   zerodivide   a zero-divide setting above the FORMULA of TESSAREX's VPA and
#                above the first FORMULA of PARVOSE8; no C++ changes.
#   coefficient  a new coefficient of TESSAREX (declared after VPA, its FORMULA
#                after VPA's, WRITE after VPA's); the C++ gains the new
#                formula's one row and nothing else.
#   inside       a new coefficient with its FORMULA and its WRITE in the middle
#                of each group of routines: TESSAREX's absorption after
#                GOVEXP (M00003), a copy of CIFDECFOB_ after it (M00010), and
#                PARVOSE8's a copy of YG after it (M00005); the C++ gains each
#                formula's one row and nothing else.
#   purchase     a new coefficient of the purchase values by agent (M00016)
#                with its FORMULA between NVPA's and NVGA's, its WRITE after
#                NVGA's; the C++ gains its one row among the purchase values.
#   boundary     TESSAREX's routine line M00014 one line up, above the
#                temporary of slot 9 of the imported sales: no slot of them
#                falls in two routines; PARVOSE8's routine line M00006 one
#                line down, below the FORMULA it opened; no C++ changes.
# The CMake arguments are those of BUILD's own configuration that the copy
# must share (compiler, build type, sanitizers); JOBS sets the jobs of the
# build and the number of test programs run at once (every core by default).
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 BUILD NAME [CMAKE-ARGUMENTS...]" >&2; exit 2; }
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
name=$2
shift 2
jobs=${JOBS:-$(nproc)}
at=$build/experiments
mkdir -p "$at"
exec 8>"$at/lock"
flock 8
# Folders of an earlier layout (a copy for each experiment) leave.
for e in "$at"/*; do
  case "$(basename "$e")" in src | build | changed | logs | lock) ;; *) rm -rf "$e" ;; esac
done
rm -rf "$at/changed" "$at/logs"
mkdir -p "$at/src" "$at/changed" "$at/logs"

# change FILE AWK-PROGRAM: FILE of the copy as the program writes it from
# the original; the program exits with 3 when it did not find its place.
change() {
  local rel=$1 prog=$2 out
  out="$at/changed/$rel"
  mkdir -p "$(dirname "$out")"
  if ! awk "$prog" "$src/$rel" >"$out"; then
    echo "description_experiment: no place for the change in $rel" >&2
    exit 1
  fi
}

case "$name" in
  zerodivide)
    change tools/models/tessarex.txt '
      $0 == "formula VPA" && !done { print "zerodivide off"; done = 1 }
      { print }
      END { if (!done) exit 3 }'
    change tools/models/parvose8.txt '
      /^formula / && !done { print "zerodivide off"; done = 1 }
      { print }
      END { if (!done) exit 3 }'
    ;;
  coefficient)
    change tools/models/tessarex.txt '
      { print }
      /^coefficient real VPA\(/ && !c { print "coefficient real VPAX(TRAD_COMM,REG) label \"Private purchases again\""; c = 1 }
      $0 == "formula VPA" && !f { print "formula VPAX"; f = 1 }
      /^write VPA to / && !w { print "write VPAX to NATACCOUNTS header \"PRVX\" longname \"Private purchases again\""; w = 1 }
      END { if (!c || !f || !w) exit 3 }'
    # The new formula's row: VPAX(c, r) = VPA(c, r), beside VPA's own.
    change models/tessarex/formulas_accounts.cpp '
      /^ *\/\/ PRIVEXP\(r\) = / && !done {
        print "    add_made(v, [] { return F({set::REG, set::TRAD_COMM}, E(VPAX, V(1), V(0)), {T(E(VPA, V(1), V(0)))}); });"
        done = 1
      }
      { print }
      END { if (!done) exit 3 }'
    ;;
  inside)
    change tools/models/tessarex.txt '
      { print }
      $0 == "formula GOVEXP" && !a { print "coefficient real ABSORB(REG) label \"Absorption\""; print "formula ABSORB"; a = 1 }
      /^write GOVEXP to / && !aw { print "write ABSORB to NATACCOUNTS header \"ABSB\" longname \"Absorption by region\""; aw = 1 }
      $0 == "formula CIFDECFOB_" && !c { print "coefficient real CIFFOBX(TRAD_COMM,REG,REG) label \"Cif imports: fob part again\""; print "formula CIFFOBX"; c = 1 }
      /^write CIFDECOMP to / && !cw { print "write CIFFOBX to TRADEFLOWS header \"CFBX\" longname \"Fob part of cif imports again\""; cw = 1 }
      END { if (!a || !aw || !c || !cw) exit 3 }'
    change tools/models/parvose8.txt '
      { print }
      $0 == "formula YG" && !y { print "coefficient real YGX(GOVT,REGHOU,REG) label \"Income of government again\""; print "formula YGX"; y = 1 }
      /^write SAM to / && !w { print "write YGX to SAMFILE header \"YGX\" longname \"Income of government again\""; w = 1 }
      END { if (!y || !w) exit 3 }'
    # The new formulas' rows, each beside the row before it.
    change models/tessarex/formulas_accounts.cpp '
      /^ *\/\/ VEXPORTS\(r\) = / && !done {
        print "    add_made(v, [] { return F({set::REG}, E(ABSORB, V(0)), {T(E(PRIVEXP, V(0))), T(E(REGINV, V(0))), T(E(GOVEXP, V(0)))}); });"
        done = 1
      }
      { print }
      END { if (!done) exit 3 }'
    change models/tessarex/formulas_trade_disposition_kernels.cpp '
      { print }
      /^ *t\.push_back\(flow_copy\(CIFDECFOB_, / && !done {
        print "    t.push_back(F({set::REG, set::REG, set::TRAD_COMM}, E(CIFFOBX, V(2), V(1), V(0)), {T(E(CIFDECFOB_, V(2), V(1), V(0)))}));"
        done = 1
      }
      END { if (!done) exit 3 }'
    change models/parvose8/formula_table.cpp '
      { print }
      /^ *income\(YG, / && !done {
        print "  add_made(v, [&] { return F({REG, REGHOU, GOVT}, E(YGX, V(L2), V(L1), V(L0)), {T(E(YG, V(L2), V(L1), V(L0)))}); });"
        done = 1
      }
      END { if (!done) exit 3 }'
    ;;
  purchase)
    change tools/models/tessarex.txt '
      /^coefficient real NVGA\(/ && !c {
        print "coefficient real NVPX(TRAD_COMM,REG) label \"Private purchases at market prices, domestic\""
        print "formula NVPX"
        c = 1
      }
      { print }
      /^write NVGA to / && !w { print "write NVPX to STRUCTURE header \"PVPX\" longname \"Private domestic purchases at market prices\""; w = 1 }
      END { if (!c || !w) exit 3 }'
    # The new formula's row, NVPX(c, r) = NVPA(c, r, 1, 1), after the
    # purchase values' own.
    change models/tessarex/formulas_structure.cpp '
      /^void purchase_formulas\(/ { inside = 1 }
      inside && /^}$/ && !done {
        print "  v.push_back(F({set::REG, set::TRAD_COMM}, E(NVPX, V(1), V(0)), {T(E(NVPA, V(1), V(0), K(1), K(1)))}));"
        done = 1
        inside = 0
      }
      { print }
      END { if (!done) exit 3 }'
    ;;
  boundary)
    change tools/models/tessarex.txt '
      $0 == "formula IMPSALDISP_t" && !a { held = $0; a = 1; next }
      a == 1 { if ($0 != "routine M00014") exit 3; print; print held; a = 2; next }
      { print }
      END { if (a != 2) exit 3 }'
    change tools/models/parvose8.txt '
      $0 == "routine M00006" && !a { held = $0; a = 1; next }
      a == 1 { if ($0 !~ /^formula /) exit 3; print; print held; a = 2; next }
      { print }
      END { if (a != 2) exit 3 }'
    ;;
  *)
    echo "description_experiment: no change named $name" >&2
    exit 2
    ;;
esac

# The copy becomes the source with the change: a file is written, with the
# time of its writing, only where its contents differ, so that the build
# remakes what this change or the last one touched and nothing else; what
# the source does not have leaves the copy. The source's build folders and
# BUILD itself are not copied.
sources() {
  local e
  for e in "$src"/*; do
    case "$(basename "$e")" in build | build-*) continue ;; esac
    [ "$e" = "$build" ] && continue
    (cd "$src" && find "$(basename "$e")" -type f -print0)
  done
}
: >"$at/logs/files"
while IFS= read -r -d '' rel; do
  printf '%s\n' "$rel" >>"$at/logs/files"
  w=$src/$rel
  [ -f "$at/changed/$rel" ] && w=$at/changed/$rel
  if ! cmp -s "$w" "$at/src/$rel"; then
    mkdir -p "$(dirname "$at/src/$rel")"
    rm -f "$at/src/$rel"
    cp --preserve=mode "$w" "$at/src/$rel"
  fi
done < <(sources)
(cd "$at/src" && find . -type f | sed 's|^\./||') | sort >"$at/logs/copied"
sort "$at/logs/files" | comm -13 - "$at/logs/copied" | while IFS= read -r f; do
  rm -f "$at/src/$f"
done

# The compiler cache where the machine has one and BUILD does not name a
# launcher: every experiment compiles most files as the last one did.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  for a in "$@"; do
    case "$a" in -DCMAKE_CXX_COMPILER_LAUNCHER=?*) launcher=() ;; esac
  done
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$at} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi
cmake -S "$at/src" -B "$at/build" -DMK_LAYERS_FROM="$build" -DMK_BENCH=OFF -DMK_FUZZ=OFF \
  -DMK_TESTS=ON "$@" "${launcher[@]}" >/dev/null
cmake --build "$at/build" -j "$jobs"

# Every test program, the pins the change moves remade in the copy as
# scripts/repin.sh remakes them; every other test must pass as it is.
cd "$at/build"
printf '%s\0' bin/test_* | xargs -0 -P "$jobs" -I{} sh -c \
  'if MK_UPDATE_FIXTURES=1 "$1" --gtest_brief=1 >"$2/$(basename "$1").log" 2>&1; then : >"$2/$(basename "$1").passed"; fi' \
  sh {} "$at/logs"
status=0
for b in bin/test_*; do
  t=$(basename "$b")
  if [ -f "$at/logs/$t.passed" ]; then
    echo "$t: passed"
  else
    echo "$t: FAILED"
    sed 's/^/  /' "$at/logs/$t.log"
    status=1
  fi
done
echo "pins the change moved:"
bash "$src/scripts/pins_moved.sh" "$src/tests/pins" "$at/src/tests/pins"
for f in "$at"/src/tests/models/fixtures/*; do
  cmp -s "$f" "$src/tests/models/fixtures/$(basename "$f")" || echo "  tests/models/fixtures/$(basename "$f")"
done
exit $status

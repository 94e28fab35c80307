#!/usr/bin/env bash
# A change of a model's description, made as the model's developer makes it,
# builds and leaves the tests of the models and of the programs green but
# for the pins the change is meant to move: the source is copied into
# BUILD/experiments/NAME/src, the change is made there, and the models, their
# programs, test_models and test_programs are built in
# BUILD/experiments/NAME/build against BUILD's libraries of the layers (they
# do not depend on a description) and run as scripts/repin.sh runs them, so
# that the pins of the copy are remade; what moved is printed. The copy is
# kept, so that a second run is an incremental build.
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
# The CMake arguments are those of BUILD's own configuration that the copy
# must share (compiler, build type, sanitizers); JOBS sets the build's jobs.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 BUILD NAME [CMAKE-ARGUMENTS...]" >&2; exit 2; }
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
name=$2
shift 2
at=$build/experiments/$name
mkdir -p "$at/src" "$at/changed"

# The source without its build folders, each file with its own time, so that
# only what changed since the last run is built again.
for e in "$src"/*; do
  case "$(basename "$e")" in build | build-*) continue ;; esac
  [ "$e" = "$build" ] && continue
  cp -a "$e" "$at/src/"
done
# What the source no longer has (a file renamed or removed) leaves the copy.
(cd "$at/src" && find . -type f) | while IFS= read -r f; do
  [ -e "$src/$f" ] || rm -f "$at/src/$f"
done

# change FILE AWK-PROGRAM: FILE of the copy as the program writes it from
# the original; the program exits with 3 when it did not find its place.
# The changed file keeps the time it had when it last changed.
change() {
  local rel=$1 prog=$2 tmp
  tmp=$(mktemp "$at/changed/tmp.XXXXXX")
  if ! awk "$prog" "$src/$rel" >"$tmp"; then
    rm -f "$tmp"
    echo "description_experiment: no place for the change in $rel" >&2
    exit 1
  fi
  local kept="$at/changed/${rel//\//_}"
  if cmp -s "$tmp" "$kept"; then rm -f "$tmp"; else mv "$tmp" "$kept"; fi
  cp -p "$kept" "$at/src/$rel"
}

case "$name" in
  zerodivide)
    change tools/models/tessarex.txt '
      $0 == "formula VPA" && !done { print "zerodivide off"; done = 1 }
      { print }
      END { if (!done) exit 3 }'
    change tools/models/parvose8.txt '
      /^formula / && !done { print "zerodivide default 0"; done = 1 }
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
      /^ *t\.push_back\(Single\{CIFDECFOB_, / && !done {
        print "    t.push_back(Single{CIFFOBX, {CIFDECFOB_}, flow_copy(CIFFOBX, 0, CIFDECFOB_, 0)});"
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
  *)
    echo "description_experiment: no change named $name" >&2
    exit 2
    ;;
esac

cmake -S "$at/src" -B "$at/build" -DMK_LAYERS_FROM="$build" -DMK_BENCH=OFF -DMK_FUZZ=OFF \
  -DMK_TESTS=ON "$@" >/dev/null
cmake --build "$at/build" -j "${JOBS:-4}" --target test_models test_programs tessarex parvose8 \
  testmodel2 makedb damagedb auxfiles basedata
cd "$at/build"
# The pins the change moves are remade in the copy, as scripts/repin.sh
# remakes them; every other test must pass as it is.
status=0
MK_UPDATE_FIXTURES=1 ./bin/test_models --gtest_brief=1 || status=1
MK_UPDATE_FIXTURES=1 ./bin/test_programs --gtest_brief=1 || status=1
echo "pins the change moved:"
bash "$src/scripts/pins_moved.sh" "$src/tests/pins" "$at/src/tests/pins"
exit $status

#!/usr/bin/env bash
# Lands the current branch of a worktree on main: one landing at a time,
# rebased on the newest main, built, layer-checked and tested, then main is
# fast-forwarded. Usage (from the worktree): bash scripts/land.sh
# The builds are warmed before the lock is taken, so that the locked part is
# the rebase and an incremental build of what main brought. The whole script
# is read before it runs (one function), so a rebase that changes this file
# does not change what a running landing does.
set -euo pipefail
land() {
  cd "$(git rev-parse --show-toplevel)"
  branch=$(git rev-parse --abbrev-ref HEAD)
  [ "$branch" != main ] || { echo "land from a worktree branch, not main"; exit 2; }
  [ -z "$(git status --porcelain --untracked-files=no)" ] || { echo "commit first"; exit 2; }
  if [ -z "$(git log --oneline --cherry-pick --right-only main...HEAD)" ]; then
    echo "nothing to land: every commit of $branch is on main"
    exit 0
  fi
  main_tree=$(git worktree list --porcelain | awk '/^worktree /{w=$2} /^branch refs\/heads\/main$/{print w}')
  jobs=${LAND_JOBS:-$(nproc)}
  # A compiler cache shared by the worktrees, where the machine has one.
  launch=""
  if command -v ccache >/dev/null; then
    launch="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
    export CCACHE_BASEDIR=/work CCACHE_NOHASHDIR=1
  fi
  # The description experiments (a quarter of an hour, every core) run
  # before the lock where the branch touches what they build on: a model,
  # its description, the test programs or the build. Under the lock, after
  # the rebase, they are left to CI, whose run of them is the one that counts.
  experiments=0
  if git diff --name-only main...HEAD | grep -qE '^(models/|tools/models/|tests/|CMakeLists.txt|scripts/description_experiment.sh|scripts/repin.sh)'; then
    experiments=1
  fi
  build_and_test() {
    # The README's test command, as CI runs it: the Release build, a warning
    # failing it.
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DMK_WERROR=ON $launch >/dev/null
    if [ "$experiments" = 1 ]; then
      JOBS=$jobs MK_BUILD_TYPE=Release MK_WERROR=ON bash scripts/test.sh
    else
      cmake --build build -j "$jobs"
      (cd build && ctest --output-on-failure -j "$jobs" --timeout 300 -LE description)
    fi
    bash scripts/check_layers.sh build
    # The same tests under the sanitizers, as CI runs them.
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMK_SANITIZE=ON -DMK_WERROR=ON \
      -DMK_BENCH=OFF $launch >/dev/null
    cmake --build build-asan -j "$jobs"
    (cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j "$jobs" --timeout 300)
  }
  bash scripts/check_layers.sh
  bash scripts/check_format.sh
  build_and_test
  tested=$(git rev-parse HEAD^{tree})
  exec 9>/tmp/modelkit-land.lock
  flock 9
  # Holding the lock, the landing takes every core: the others wait on it.
  jobs=$(nproc)
  git rebase main
  # A rebase that brought nothing leaves the tree just tested: it is not
  # built and tested twice.
  if [ "$(git rev-parse HEAD^{tree})" != "$tested" ]; then
    experiments=0
    bash scripts/check_layers.sh
    bash scripts/check_format.sh
    build_and_test
  fi
  git -C "$main_tree" merge --ff-only "$branch"
  echo "landed $branch on main"
}
land "$@"
exit

#!/usr/bin/env bash
# Which make targets install packages: `make install` and `make uninstall`
# never do (a packager's steps), `make deps`, `make build`, `make run` and
# `make test` do, through scripts/install-deps.sh. Read from make's dry run
# (-n prints the commands without running them).
#
#   make_targets_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
failed=0
for target in install uninstall; do
  commands=$(make -n -C "$source_dir" "$target" BUILD="$build_dir")
  if grep -Eq 'install-deps|apt-get|dpkg' <<<"$commands"; then
    echo "FAIL: make $target would install packages:"
    echo "$commands"
    failed=1
  fi
done
for target in deps build run test; do
  commands=$(make -n -C "$source_dir" "$target" BUILD="$build_dir")
  if ! grep -q 'scripts/install-deps.sh' <<<"$commands"; then
    echo "FAIL: make $target does not call scripts/install-deps.sh"
    failed=1
  fi
done
exit $failed

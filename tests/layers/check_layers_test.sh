#!/usr/bin/env bash
# scripts/check-layers passes on the tree as it is, and fails, naming file and line, on an
# include planted against the layers and on a widget header planted in a core folder.
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/src" "$root/scripts" "$work/"
"$work/scripts/check-layers" "$work" >/dev/null

expect_failure() {  # FILE LINE-TEXT WHAT
  local file=$1 text=$2 what=$3
  cp "$work/$file" "$work/$file.keep"
  printf '%s\n' "$text" >>"$work/$file"
  local line
  line=$(wc -l <"$work/$file")
  if out=$("$work/scripts/check-layers" "$work" 2>&1); then
    echo "check-layers passed with $what planted in $file"; exit 1
  fi
  grep -qF "$file:$line:" <<<"$out" || { echo "check-layers did not name $file:$line: $out"; exit 1; }
  mv "$work/$file.keep" "$work/$file"
}
expect_failure src/map/map_image.cpp '#include "geo/plot_job.h"' "an upward include"
expect_failure src/ui/shell/app_frame.cpp '#include "data/data_table.h"' "a document kind in the shell"
expect_failure src/ui/data/data_window.cpp '#include "ui/map/map_window.h"' "a sideways include"
expect_failure src/geo/plot_job.cpp '#include <QDialog>' "a widget header"
expect_failure src/data/data_table.cpp '#include <QString>' "Qt in a std-only folder"
"$work/scripts/check-layers" "$work" >/dev/null
echo "check-layers: every planted include was caught"

#!/usr/bin/env bash
# The check on a copy of src/ with one line planted at a time: SQL statement
# text in a file of a ui/ folder fails it, named by file and line; the same
# text in a core file, and words that only begin like a verb, pass.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$here/src" "$work/src"

message=': a window holds SQL statement text: move the statement into a function of its core'
failures=0
# file | planted line | refused (1) or passed (0)
while IFS='|' read -r file planted refused; do
    [ -n "$file" ] || continue
    target="$work/src/$file"
    cp "$target" "$work/saved"
    echo "$planted" >>"$target"
    line=$(wc -l <"$target")
    set +e
    out="$("$here/scripts/check-layers" "$work/src" 2>&1)"
    status=$?
    set -e
    cp "$work/saved" "$target"
    if [ "$refused" = 1 ]; then
        if [ "$status" -ne 1 ] || ! grep -qxF "src/$file:$line$message" <<<"$out"; then
            echo "FAIL: $file with $planted: status $status, wanted src/$file:$line$message"
            echo "got:"; echo "$out"
            failures=$((failures + 1))
        fi
    elif [ "$status" -ne 0 ]; then
        echo "FAIL: $file with $planted was refused:"; echo "$out"
        failures=$((failures + 1))
    fi
done <<'CASES'
estimate/ui/gridediting.cpp|static const char *q = "SELECT id FROM b3j WHERE 项目编号=?";|1
libraries/ui/frmjgwj.h|// QStringLiteral("DELETE FROM jgwj")|1
exchange/ui/frmex.cpp|static const char *q = "UPDATE";|1
platform/ui/widgets/dialogfont.cpp|static const char *q = "CREATE TABLE t (a)";|1
estimate/tableviews.cpp|static const char *q = "SELECT id FROM b3j WHERE 项目编号=?";|0
estimate/ui/gridediting.cpp|static const char *q = "SELECTED rows";|0
CASES

[ "$failures" -eq 0 ] && echo "every planted statement judged as the rule says"
exit "$failures"

#!/usr/bin/env bash
# The layer check on a copy of src/ with one include planted at a time: an
# include against the map fails the check, which names the file, the line and
# the two areas; one the map allows passes. A planted line that is no quoted
# or bracketed name goes in as it stands (a declaration).
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$here/src" "$work/src"

failures=0
# file | planted include | expected line of the report ("" when allowed)
while IFS='|' read -r file include expected; do
    [ -n "$file" ] || continue
    target="$work/src/$file"
    mkdir -p "$(dirname "$target")"
    saved="$work/saved"
    if [ -f "$target" ]; then cp "$target" "$saved"; else rm -f "$saved"; fi
    case "$include" in
    '"'*|'<'*) echo "#include $include" >>"$target" ;;
    *) echo "$include" >>"$target" ;;
    esac
    line=$(wc -l <"$target")
    set +e
    out="$("$here/scripts/check-layers" "$work/src" 2>&1)"
    status=$?
    set -e
    if [ -f "$saved" ]; then cp "$saved" "$target"; else rm -f "$target"; rmdir "$(dirname "$target")" 2>/dev/null || true; fi
    expected="${expected//@LINE@/$line}"
    if [ -z "$expected" ]; then
        if [ "$status" -ne 0 ]; then echo "FAIL: $file with $include was refused:"; echo "$out"; failures=$((failures + 1)); fi
    elif [ "$status" -ne 1 ] || ! grep -qxF "$expected" <<<"$out"; then
        echo "FAIL: $file with $include: status $status, wanted the line"
        echo "    $expected"
        echo "got:"; echo "$out"
        failures=$((failures + 1))
    fi
done <<'CASES'
platform/grid/sqltablemodel.cpp|"common/appstate.h"|src/platform/grid/sqltablemodel.cpp:@LINE@: platform may not include common ("common/appstate.h"): common lies above platform
platform/db/database.cpp|"../../common/appstate.h"|src/platform/db/database.cpp:@LINE@: platform may not include common ("../../common/appstate.h"): common lies above platform
platform/report/reportlayout.cpp|<common/queryscalar.h>|src/platform/report/reportlayout.cpp:@LINE@: platform may not include common ("common/queryscalar.h"): common lies above platform
engine/feetotals.cpp|"settings/settingsmodel.h"|src/engine/feetotals.cpp:@LINE@: engine may not include settings ("settings/settingsmodel.h"): settings lies above engine
engine/feetotals.cpp|"platform/ui/widgets/dialogfont.h"|src/engine/feetotals.cpp:@LINE@: engine may not include platform/widgets ("platform/ui/widgets/dialogfont.h"): a core never includes a ui/ area
libraries/ui/frmsc.cpp|"engine/feetotals.h"|src/libraries/ui/frmsc.cpp:@LINE@: libraries/ui may not include engine ("engine/feetotals.h"): engine lies above libraries/ui
libraries/ui/frmsc.cpp|"settings/ui/frmset.h"|src/libraries/ui/frmsc.cpp:@LINE@: libraries/ui may not include settings/ui ("settings/ui/frmset.h"): settings/ui lies above libraries/ui
exchange/tableimport.cpp|"estimate/tableviews.h"|src/exchange/tableimport.cpp:@LINE@: exchange may not include estimate ("estimate/tableviews.h"): both lie on one layer
exchange/ui/frmex.cpp|"estimate/tableviews.h"|src/exchange/ui/frmex.cpp:@LINE@: exchange/ui may not include estimate ("estimate/tableviews.h"): both lie on one layer
reports/reporttree.cpp|"reports/ui/frmnew.h"|src/reports/reporttree.cpp:@LINE@: reports may not include reports/ui ("reports/ui/frmnew.h"): a core never includes a ui/ area
engine/feetotals.cpp|"common/appstate.h"|src/engine/feetotals.cpp:@LINE@: engine may not include the window state ("common/appstate.h"): AppState is the state of the window; the engine and the cores below it take a ProjectContext
engine/rowcommands.h|"../common/appstate.h"|src/engine/rowcommands.h:@LINE@: engine may not include the window state ("../common/appstate.h"): AppState is the state of the window; the engine and the cores below it take a ProjectContext
feerules/bands.cpp|<common/appstate.h>|src/feerules/bands.cpp:@LINE@: feerules may not include the window state ("common/appstate.h"): AppState is the state of the window; the engine and the cores below it take a ProjectContext
libraries/handbook.h|"common/appstate.h"|src/libraries/handbook.h:@LINE@: libraries may not include the window state ("common/appstate.h"): AppState is the state of the window; the engine and the cores below it take a ProjectContext
engine/quotaentry.h|struct AppState;|src/engine/quotaentry.h:@LINE@: engine may not declare AppState: AppState is the state of the window; the engine and the cores below it take a ProjectContext
newarea/helper.cpp|"platform/numbers/rounding.h"|src/newarea/helper.cpp: its folder is not on the layer map (scripts/check-layers)
settings/ui/frmset.cpp|"engine/feetotals.h"|
estimate/ui/frmys.cpp|"settings/ui/frmset.h"|
exchange/ui/frmex.cpp|"reports/ui/frmnew.h"|
exchange/templateexport.cpp|"reports/outputfiles.h"|
shell/ui/mdiform1.cpp|"exchange/ui/frmex.h"|
common/appstate.cpp|"platform/db/database.h"|
libraries/ui/frmsc.cpp|"common/appstate.h"|
libraries/ui/frmsc.cpp|class AppState;|
settings/feerows/applysettings.cpp|"common/appstate.h"|
platform/grid/sqltablemodel.cpp|"platform/numbers/rounding.h"|
CASES

[ "$failures" -eq 0 ] && echo "every planted include judged as the map says"
exit "$failures"

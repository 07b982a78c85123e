#!/usr/bin/env bash
# The include check itself: on a small tree that breaks each rule once, and keeps to it elsewhere,
# it must fail and name exactly the includes that break a rule.
set -u
check=${1:?includes_test.sh}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"/{jar32,platform/win32,platform/vcl,dialogs,mainwin,archive}
put() { printf '#include "%s"\n' "${@:2}" >"$work/$1"; }
put jar32/ok.cpp platform/win32/paths.h jar32/format.h
put jar32/bad.cpp platform/vcl/SysUtils.h
put platform/win32/ok.cpp platform/win32/paths.h
put platform/win32/bad.cpp platform/components/RzFilSys.h
put platform/win32/bad2.h platform/vcl/AnsiString.h
put dialogs/ok.cpp platform/vcl/Forms.h dialogs/About_unit.h
put dialogs/bad.cpp mainwin/Main_unit.h
put dialogs/bad2.cpp archive/TPZExec_unit.h
put mainwin/ok.cpp dialogs/About_unit.h archive/TPZExec_unit.h
printf '#include <QWidget>\n' >"$work/archive/bad.cpp"

out=$(bash "$check" "$work")
status=$?
fail=0
[ "$status" -ne 0 ] || { echo "the check passed a tree that breaks its rules"; fail=1; }
for file in jar32/bad.cpp platform/win32/bad.cpp platform/win32/bad2.h dialogs/bad.cpp dialogs/bad2.cpp \
    archive/bad.cpp; do
    grep -q ": $file:1:" <<<"$out" || { echo "not named: $file"; fail=1; }
done
if grep -q 'ok\.cpp' <<<"$out"; then
    echo "named an include that keeps to the rules:"
    grep 'ok\.cpp' <<<"$out"
    fail=1
fi
[ "$fail" -eq 0 ] && echo "the include check names each include that breaks a rule, and only those"
[ "$fail" -eq 0 ] || { echo "its output was:"; echo "$out"; }
exit "$fail"

#!/bin/sh
# Refreshes the translation sources (src/resources/translations/ch.ts and en.ts) from the
# forms and from the texts built in code: the tr() texts (file-dialog titles, the strip chart's
# texts) and the Chinese texts passed to uiText() or marked with QT_TRANSLATE_NOOP, which show
# in English through en.ts when the interface is English (ch.ts holds them unchanged). Texts
# built in code with a Chinese and an English literal pick their language themselves and never
# go through a translator.
# Existing translations are kept; texts that left the sources are dropped. New texts come in
# unfinished and need a translation before the next commit (the translations test fails while
# a text has no English translation, or no Chinese one in ch.ts).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
ts_dir="$root/src/resources/translations"

lupdate=${LUPDATE:-}
if [ -z "$lupdate" ]; then
    if [ -x /usr/lib/qt5/bin/lupdate ]; then
        lupdate=/usr/lib/qt5/bin/lupdate
    elif command -v lupdate >/dev/null 2>&1; then
        lupdate=lupdate
    else
        echo "lupdate not found (install qttools5-dev-tools or set LUPDATE)" >&2
        exit 1
    fi
fi

cd "$root"
forms=$(find src -name '*.ui' -o -name '*.cpp' -o -name '*.h' | LC_ALL=C sort)
if [ -z "$forms" ]; then
    echo "no forms under src/" >&2
    exit 1
fi

# Locations without line numbers keep the .ts files quiet when a form only moves widgets.
# shellcheck disable=SC2086
"$lupdate" -no-obsolete -locations relative -no-ui-lines -tr-function-alias translate+=uiText $forms \
    -ts "$ts_dir/ch.ts" "$ts_dir/en.ts"

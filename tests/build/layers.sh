#!/usr/bin/env bash
# Each layer compiles against a view of the sources that shows only its own folder and those
# below it: a header of the layer or below compiles there, a header of a higher layer is not found.
#   layers.sh <c++ compiler> <layer views directory>
set -u
compiler=$1
views=$2
status=0

# layer, a header it may include, a header of a higher layer it must not reach ("-": none is higher)
checks=(
    "base main/Main.h chess/model/Board.h"
    "base main/Output.h app/ProgramEntry.h"
    "chess chess/model/Board.h engine/search/SearchAlgorithm.h"
    "engine engine/search/SearchAlgorithm.h game/GameLogic.h"
    "game game/GameLogic.h gui/MainWindow.h"
    "game main/Output.h app/ProgramEntry.h"
    "gui game/GameLogic.h app/ConsoleFrontEnd.h"
    "app app/ProgramEntry.h -"
)
for check in "${checks[@]}"; do
    read -r layer allowed forbidden <<<"$check"
    if ! echo "#include \"$allowed\"" |
        "$compiler" -std=c++20 -fsyntax-only -I"$views/$layer" -x c++ - 2>/tmp/layers.$$; then
        echo "layers: $layer cannot include $allowed"
        cat /tmp/layers.$$
        status=1
    fi
    if [ "$forbidden" != - ] && echo "#include \"$forbidden\"" |
        "$compiler" -std=c++20 -fsyntax-only -I"$views/$layer" -x c++ - 2>/dev/null; then
        echo "layers: $layer can include $forbidden, a header of a higher layer"
        status=1
    fi
done
rm -f /tmp/layers.$$
[ $status -eq 0 ] && echo "layers: every layer sees only itself and the layers below"
exit $status

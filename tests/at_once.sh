#!/bin/sh
# Runs a command in N processes at once and fails unless every one of them
# succeeds; the output of each that failed is shown.
n=$1
shift
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
i=0
while [ "$i" -lt "$n" ]; do
    "$@" >"$dir/$i" 2>&1 &
    echo $! >"$dir/pid$i"
    i=$((i + 1))
done
status=0
i=0
while [ "$i" -lt "$n" ]; do
    if ! wait "$(cat "$dir/pid$i")"; then
        echo "process $i of $n failed:"
        cat "$dir/$i"
        status=1
    fi
    i=$((i + 1))
done
exit $status

#!/bin/sh
# Runs the manual page's pipe example with the built program and checks that the output the
# page shows is the output the program gives.
# Usage: manual_example.sh GROFF PAGE PROGRAM_FOLDER [EMULATOR [ARGUMENT...]]
# With an emulator, the program's name runs it through the emulator.
set -eu
groff=$1
page=$2
folder=$3
shift 3

# The example is the last of its section: a "$ " command and the lines after it, up to the next
# section's heading, which stands at the left margin.
rendered=$("$groff" -man -Tascii -P-cbou "$page" 2>/dev/null)
example=$(printf '%s\n' "$rendered" | sed -n '/^ *\$ printf/,/^[A-Z]/p' | sed '/^[A-Z]/d')
command=$(printf '%s\n' "$example" | head -n 1 | sed 's/^ *\$ //')
shown=$(printf '%s\n' "$example" | tail -n +2 | sed 's/^              //')
[ -n "$command" ] || { echo "no pipe example found in $page"; exit 1; }

if [ $# -gt 0 ]; then
    actual=$(sh -c "varnelo() { $* \"$folder/varnelo\" \"\$@\"; }; $command")
else
    actual=$(PATH="$folder:$PATH" sh -c "$command")
fi
if [ "$actual" != "$shown" ]; then
    printf 'the page shows:\n%s\n\nbut "%s" gives:\n%s\n' "$shown" "$command" "$actual"
    exit 1
fi

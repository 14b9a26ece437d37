#!/bin/sh
# Stand-in for the CPU power helper program, copied by the tests as tarvik_cpu_power_helper
# beside a test program (or under its ../libexec/tarvik/). Talks on descriptor 3 as the
# sampler starts it ("--fd 3"). Its environment steers it:
#   FAKE_POWER_HELPER_REPLY   the line answered to every "sample" ("silent": no answer)
#   FAKE_POWER_HELPER_QUIT    "ignore": stays alive after "quit" and a closed socket
#   FAKE_POWER_HELPER_MARKER  a file that gains one line per start: "start", the process id
#                             and the open descriptors (builtins only: the reply bound runs)
[ "$1" = "--fd" ] && [ "$2" = "3" ] || exit 2
if [ -n "${FAKE_POWER_HELPER_MARKER:-}" ]; then
    fds=""
    for fd in /proc/$$/fd/*; do
        fds="$fds ${fd##*/}"
    done
    echo "start $$$fds" >>"$FAKE_POWER_HELPER_MARKER"
fi
while IFS= read -r line <&3; do
    case "$line" in
    sample)
        [ "${FAKE_POWER_HELPER_REPLY:-}" = silent ] || printf '%s\n' "${FAKE_POWER_HELPER_REPLY:-}" >&3
        ;;
    quit)
        [ "${FAKE_POWER_HELPER_QUIT:-}" = ignore ] || exit 0
        ;;
    esac
done
# The socket closed.
[ "${FAKE_POWER_HELPER_QUIT:-}" = ignore ] && exec sleep 600
exit 0

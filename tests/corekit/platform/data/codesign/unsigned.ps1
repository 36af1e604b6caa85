#!/bin/sh
# Test installer of a runtime component. Records its arguments in ./installer_runs, sleeps the
# seconds in ./installer_sleep, then exits with the code in ./installer_exit (0 when missing).
echo "$@" >> installer_runs
[ -f installer_sleep ] && sleep "$(cat installer_sleep)"
exit "$(cat installer_exit 2>/dev/null || echo 0)"

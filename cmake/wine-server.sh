#!/bin/sh
# Starts or stops the Wine server of a prefix for a run of the tests:
#   wine-server.sh start|stop WINESERVER WINE64 PREFIX
# Wine's server and the services it starts for the first program outlive
# that program and keep its standard streams open: started so by a test,
# they would hold that test's output pipe until they end, and the test
# would never be seen to finish. Started here, apart, their output goes to
# a log in the prefix; stopped once every test has run.
set -eu
action=$1 server=$2 wine=$3
WINEPREFIX=$4
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
log=$WINEPREFIX/server.log
case $action in
  start)
    "$server" -p <&- >>"$log" 2>&1 || true  # already running is fine
    "$wine" wineboot -u <&- >>"$log" 2>&1
    ;;
  stop)
    "$server" -k <&- >>"$log" 2>&1 || true
    ;;
esac

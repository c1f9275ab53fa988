#!/bin/sh
# The Windows programs given a real console: Wine shows one only on a
# terminal, so each run is made under script(1), whose pseudo-terminal Wine
# turns into the console of the program's standard streams. A console as the
# map's input or the picture's output is refused before anything is cleared:
# the old picture at the output path stays.
#   console_refusal.sh WINE64 PREFIX BIN_DIR MAP
set -u
wine64=$1 prefix=$2 bin=$3 map=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/console-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# Without script(1) (Debian: bsdutils) there is no terminal to give Wine.
if ! command -v script >where 2>&1; then
  echo "script(1) not found: no console can be given here"
  exit 77
fi
rm -f where
cp "$map" m.map || exit 1
# script reads what it passes on from here; nobody types.
: >keys

failures=0
# run NAME EXPECTED_TEXT PROGRAM ARGS...: the program on the console, then
# its status, its text and what is left in the folder are checked.
run() {
  name=$1 expected=$2
  shift 2
  : >old.bmp # an empty file is an old picture, which clearing would delete
  command="stty cols 300; WINEPREFIX='$prefix' WINEDEBUG=-all '$wine64' $*"
  # A run that waits for the console is ended, and fails.
  timeout 60 script -qec "$command" typescript <keys >screen 2>&1
  status=$?
  # The screen without the console's control sequences and carriage returns.
  text=$(sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r//g' typescript)
  if [ "$status" -ne 1 ]; then
    echo "$name: exit status $status, not 1"
    failures=$((failures + 1))
  elif ! printf '%s\n' "$text" | grep -qxF "$expected"; then
    echo "$name: the console did not show the line"
    echo "  $expected"
    printf '%s\n' "$text" | sed 's/^/  | /'
    failures=$((failures + 1))
  elif [ ! -f old.bmp ] || [ -s old.bmp ] || [ "$(ls | sort | tr '\n' ' ')" != "keys m.map old.bmp screen typescript " ]; then
    echo "$name: the folder changed: $(ls | tr '\n' ' ')"
    failures=$((failures + 1))
  else
    echo "$name: refused"
  fi
}

input="Standard input is a terminal; no map is read from it (redirect it from a file or a pipe, or name a map file)"
output="Standard output is a terminal; no picture is written to it (redirect it to a file or a pipe, or name an output file)"
run "kelvane, map from the console" "kelvane: $input" "$bin/kelvane.exe" Y - old.bmp 0 0 -1 -1
run "sorbenil, map from the console" "sorbenil: $input" "$bin/sorbenil.exe" - old.bmp
run "kelvane, picture to the console" "kelvane: $output" "$bin/kelvane.exe" Y m.map - 0 0 -1 -1
run "sorbenil, picture to the console" "sorbenil: $output" "$bin/sorbenil.exe" m.map -
# The other spellings of standard output are refused alike.
run "kelvane, PNG picture to the console" "kelvane: $output" "$bin/kelvane.exe" Y m.map png:- 0 0 -1 -1
run "sorbenil, BMP picture to the console" "sorbenil: $output" "$bin/sorbenil.exe" m.map bmp:-
[ "$failures" -eq 0 ]

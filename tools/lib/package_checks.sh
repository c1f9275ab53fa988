# Sourced by the package checks (tools/build_deb.sh, tools/check_windows_package.sh):
# what both ask of an installed or unpacked package.
#
#   golden_pictures RUN FOLDER
#     Draws each picture of tests/golden/sample-pictures.sha256 and compares
#     its SHA-256 with the committed one. RUN is a command that runs the
#     program and arguments it is given (the map named sample.map, the
#     picture out.bmp or out.png) in FOLDER, which holds sample.map; each
#     picture is removed once checked. Prints a line for each, and returns 1
#     when any failed.
#
#   man_examples PAGE
#     Prints the command lines of the EXAMPLES section of the manual page
#     PAGE (its .EX blocks), with the page's escapes undone (\- is -).

golden_pictures() {
  local run=$1 folder=$2 failures=0 hash name program args out log got
  local golden
  golden="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/tests/golden/sample-pictures.sha256"
  while read -r hash name program args; do
    [[ -z $hash || $hash == \#* ]] && continue
    out=out.bmp
    [[ " $args " == *" out.png "* ]] && out=out.png
    # shellcheck disable=SC2086 # the arguments are words of the golden file
    if ! log=$("$run" "$program" $args 2>&1); then
      echo "FAILED: $name: $program $args: $log"
      failures=$((failures + 1))
      continue
    fi
    got=$(sha256sum "$folder/$out" | cut -d' ' -f1)
    if [[ $got == "$hash" ]]; then
      echo "$name: as committed"
    else
      echo "FAILED: $name: SHA-256 $got, not $hash"
      failures=$((failures + 1))
    fi
    rm -f "$folder/$out"
  done <"$golden"
  ((failures == 0))
}

man_examples() {
  sed -n '/^\.SH EXAMPLES/,/^\.SH /{/^\.EX/,/^\.EE/{/^\.E[XE]/d;s/\\-/-/g;p}}' "$1"
}

#!/usr/bin/env bash
# The Windows programs under Wine, against the Linux programs: the same files in, the same
# bytes, messages and statuses out; then what only Windows has: UTF-16 names, names with "\"
# and a drive, long paths, the read-only attribute, one file under two cases of its name, hard
# links, dropped files, the console's code page, scratch files, Ctrl-C, the pause of a console
# of the program's own; and, given the zip, the README's cmd.exe examples run from it.
# Usage: check_windows_programs.sh WINDOWS_BUILD LINUX_BUILD [ZIP]
# Wine cannot show: ACLs kept by ReplaceFileW, junctions, NTFS file indexes (Wine's are Unix
# inodes, which a new file may take again), a console window closed by its close button.
set -uo pipefail
windows=$(cd "$1" && pwd)
linux=$(cd "$2" && pwd)
zip=${3:+$(cd "$(dirname "$3")" && pwd)/$(basename "$3")}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
command -v wine >/dev/null || {
  echo "wine is not installed: the Windows programs are not checked"
  exit 77
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
# The prefix is made once, before any output is compared (Wine tells of it on standard error).
wine cmd /c exit </dev/null >/dev/null 2>&1

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Runs one program in a directory: its status, standard output and error in files there.
run_in() {
  local directory=$1 program=$2
  shift 2
  (cd "$directory" && "$program" "$@" </dev/null >stdout.log 2>stderr.log)
  echo $? >"$directory/status.log"
}
wine_program() { wine "$windows/$1.exe" "${@:2}"; }
linux_program() { "$linux/$1" "${@:2}"; }

# 1. The same runs on both: every corpus file and example in each direction, as text, CSV and
# UTF-8; the directories must end up alike, byte for byte, messages and statuses included.
compared=0
for input in "$source_dir"/examples/* "$source_dir"/fuzz/corpus/*/*; do
  for options in "/dt" "/pt" "/td" "/tp" "/dt --csv" "/td --csv" "/dt --utf8=866" "/td --utf8=866"; do
    for program in tessmore kolvarin; do
      rm -rf "$work/l" "$work/w"
      mkdir "$work/l" "$work/w"
      name=$(basename "$input" | tr a-z A-Z)
      cp "$input" "$work/l/$name.IN"
      cp "$input" "$work/w/$name.IN"
      # shellcheck disable=SC2086
      run_in "$work/l" linux_program "$program" $options "$name.IN"
      # shellcheck disable=SC2086
      run_in "$work/w" wine_program "$program" $options "$name.IN"
      # kolvarin's messages are written in the console's code page on Windows: compared below.
      [ "$program" = kolvarin ] && rm -f "$work/l/stderr.log" "$work/w/stderr.log"
      # Wine itself fails a start now and then on a loaded machine (status 1, no output):
      # a run that differs is run once more under Wine before it counts as a difference.
      if ! diff -r "$work/l" "$work/w" >/dev/null; then
        rm -rf "$work/w" && mkdir "$work/w" && cp "$input" "$work/w/$name.IN"
        # shellcheck disable=SC2086
        run_in "$work/w" wine_program "$program" $options "$name.IN"
        [ "$program" = kolvarin ] && rm -f "$work/w/stderr.log"
      fi
      if ! diff -r "$work/l" "$work/w" >/dev/null; then
        fail "$program $options $name differs: $(diff -r "$work/l" "$work/w" | head -c 300)"
      fi
      compared=$((compared + 1))
    done
  done
done
echo "$compared runs alike on Linux and under Wine"

cd "$work" || exit 1
mkdir t && cd t || exit 1
example=$source_dir/examples/EXAMPLE.DBF
cp "$example" E.DBF
"$linux/tessmore" -q /dt E.DBF </dev/null
expected_text=$PWD/E.txt
check_status() {  # expected, description, command...
  local expected=$1 what=$2
  shift 2
  "$@" </dev/null >out.log 2>err.log
  local status=$?
  [ "$status" -eq "$expected" ] || fail "$what: status $status, not $expected ($(head -c 200 err.log))"
}

# 2. Names in UTF-16 reach the program whole, whatever the code page: Cyrillic and a letter
# outside the Basic Multilingual Plane; the message names them in UTF-8.
cp "$example" "Клиенты 😀.DBF"
check_status 0 "a UTF-16 name" wine "$windows/tessmore.exe" -q /dt "Клиенты 😀.DBF"
cmp -s "Клиенты 😀.txt" "$expected_text" || fail "the output of a UTF-16 name"
check_status 2 "a missing UTF-16 name" wine "$windows/tessmore.exe" -q /dt "Нет 😀.DBF"
grep -q "Нет 😀.DBF" err.log || fail "the message of a missing UTF-16 name: $(cat err.log)"

# 3. "\" separates directories, and a drive's "Z:" (Wine's root) is kept whole.
mkdir sub
cp "$example" sub/AB
check_status 0 'a name with "\"' wine "$windows/tessmore.exe" -q /dt 'sub\AB'
cmp -s sub/txt "$expected_text" || fail 'the output of sub\AB is not sub\txt'
cp "$example" CD
check_status 0 "a name after a drive" wine "$windows/tessmore.exe" -q /dt 'Z:CD'
cmp -s txt "$expected_text" || fail "the output of Z:CD is not Z:txt"
rm -f txt
# A path longer than MAX_PATH (260 characters) works: the program adds "\\?\" itself.
deep=$(printf 'directory%02d/' $(seq 30))
mkdir -p "$deep"
cp "$example" "${deep}LONG.DBF"
check_status 0 "a path longer than MAX_PATH" wine "$windows/tessmore.exe" -q /dt "${deep}LONG.DBF"
cmp -s "${deep}LONG.txt" "$expected_text" || fail "the output of a path longer than MAX_PATH"
rm -rf directory01

# 4. An older output under the read-only attribute is never replaced; one without is, and no
# temporary file is left either way.
cp "$example" R.DBF
echo old >R.txt
# Older than its input, so that it is not taken for newer work kept from the conversion.
touch -d "2000-01-01 00:00" R.txt
chmod 444 R.txt
check_status 3 "an output with the read-only attribute" wine "$windows/tessmore.exe" -q /dt R.DBF
[ "$(cat R.txt)" = old ] || fail "the read-only output was changed"
chmod 644 R.txt
check_status 0 "an output replaced" wine "$windows/tessmore.exe" -q /dt R.DBF
cmp -s R.txt "$expected_text" || fail "the replaced output"
leftovers=$(find . -name '.*' ! -name . | head -3)
[ -z "$leftovers" ] || fail "temporary files left: $leftovers"

# 5. One file by two names: a hard link, and another case of the name, are the input itself;
# /td of T.txt writing T.dbf over the T.DBF it came from is the round trip.
mkdir same && cd same || exit 1
cp "$example" H.DBF
ln H.DBF H.txt
check_status 3 "an output that is a hard link to the input" wine "$windows/tessmore.exe" -q /dt H.DBF
cmp -s H.txt "$example" || fail "the input was replaced through its hard link"
cp "$example" S.TXT
check_status 3 "an output that is the input in another case" wine "$windows/tessmore.exe" -q /dt S.TXT
cmp -s S.TXT "$example" || fail "the input was replaced through another case of its name"
cp "$example" T.DBF
check_status 0 "the first half of a round trip" wine "$windows/tessmore.exe" -q /dt T.DBF
check_status 0 "a round trip over the other case" wine "$windows/tessmore.exe" -q /td T.txt
[ "$(ls | grep -ci '^t\.dbf$')" -eq 1 ] || fail "the round trip left two tables: $(ls)"
cmp -s "$(ls | grep -i '^t\.dbf$')" "$example" || fail "the round trip changed the table"
cd .. || exit 1

# 6. A file dropped on the program comes as its name alone: the direction is the file's.
mkdir dropped && cd dropped || exit 1
cp "$example" D.DBF
check_status 0 "a dropped database" wine "$windows/tessmore.exe" -q D.DBF
cmp -s D.txt "$expected_text" || fail "the text of a dropped database"
mv D.txt T.TXT
check_status 0 "a dropped text table" wine "$windows/tessmore.exe" T.TXT
cmp -s T.dbf "$example" || fail "the table of a dropped text"
printf 'no header here\r\n' >N.TXT
check_status 1 "a dropped text without a header" wine "$windows/tessmore.exe" N.TXT
cd .. || exit 1

# 7. Statuses as on Linux: an invalid option 1, a missing or invalid input 2, a failed file 3.
check_status 1 "an invalid option" wine "$windows/tessmore.exe" /xx
check_status 2 "a missing input" wine "$windows/tessmore.exe" /dt MISSING.DBF
printf '12345' >SHORT.DBF
check_status 2 "an input too small" wine "$windows/tessmore.exe" /dt SHORT.DBF
# Standard streams through pipes: a table, and a CSV, which is read twice (through a scratch
# file), give what Linux gives.
printf 'Name,Age\r\nIvan,12\r\nPetr,7\r\n' >PIPED.CSV
for options in "/dt" "/td --csv"; do
  input=$example
  [ "$options" = "/dt" ] || input=PIPED.CSV
  # shellcheck disable=SC2086
  cat "$input" | "$linux/tessmore" -q $options - >piped.linux 2>/dev/null
  # shellcheck disable=SC2086
  cat "$input" | wine "$windows/tessmore.exe" -q $options - >piped.wine 2>/dev/null
  [ -s piped.linux ] && cmp -s piped.linux piped.wine || fail "$options through pipes differs"
done
# A reader that closes standard output early ends the run without a word, status 141.
{
  printf '%-60s|\r\n' Name
  head -c 2000000 /dev/zero | tr '\0' x | fold -w 60 | sed 's/$/\r/'
} >PIPED.TXT
"$linux/tessmore" -q /td PIPED.TXT </dev/null
wine "$windows/tessmore.exe" -q /dt - <PIPED.dbf 2>piped.log | head -c 100 >/dev/null
status=${PIPESTATUS[0]}
[ "$status" -eq 141 ] || fail "a closed pipe: status $status, not 141 ($(cat piped.log))"
[ ! -s piped.log ] || fail "a closed pipe was told: $(cat piped.log)"

# 8. Redirected, kolvarin writes the console's output code page: 866 on a Russian Windows.
LC_ALL=ru_RU.UTF-8 wine "$windows/kolvarin.exe" --version </dev/null >/dev/null 2>&1
LC_ALL=ru_RU.UTF-8 wine "$windows/kolvarin.exe" /xx </dev/null >/dev/null 2>ru.log
title=$(printf '\x8a\xae\xad\xa2\xa5\xe0\xe2\xa5\xe0')
grep -q "$title" ru.log || fail "kolvarin's messages are not in code page 866: $(od -c ru.log | head -3)"

# 9. Scratch files go to %TEMP% and are gone after the run (CSV read twice).
mkdir scratch
printf 'Name,Age\r\nIvan,12\r\n' >C.csv
TMP='Z:'"$(pwd | tr / '\\')"'\scratch' TEMP='Z:'"$(pwd | tr / '\\')"'\scratch' \
  check_status 0 "CSV through a scratch file" wine "$windows/tessmore.exe" -q /td --csv C.csv
[ -z "$(ls -A scratch)" ] || fail "scratch files left in %TEMP%: $(ls -A scratch)"

# 10. Ctrl-C during a long conversion (Wine passes SIGINT on as CTRL_C_EVENT) removes the
# temporary output, and the status is Windows' STATUS_CONTROL_C_EXIT (0xC000013A, 58 as Wine
# gives it on), never 0.
{
  printf '%-60s|\r\n' Name
  head -c 1000000000 /dev/zero | tr '\0' x | fold -w 60 | sed 's/$/\r/'
} >BIG.TXT
wine "$windows/tessmore.exe" -q /td BIG.TXT </dev/null >/dev/null 2>&1 &
pid=$!
started=
for _ in $(seq 400); do
  [ -n "$(find . -maxdepth 1 -name '.BIG.dbf.*' | head -1)" ] && started=yes && break
  sleep 0.025
done
kill -INT "$pid" 2>/dev/null
wait "$pid"
status=$?
if [ -z "$started" ]; then
  echo "NOTE: the temporary output of BIG.TXT was not seen; Ctrl-C not checked"
else
  [ "$status" -ne 0 ] || fail "a run ended by Ctrl-C has the status 0"
  leftovers=$(find . -maxdepth 1 -name '*BIG.dbf*' | head -3)
  [ -z "$leftovers" ] || fail "Ctrl-C left the output or its temporary file: $leftovers"
fi
rm -f BIG.TXT BIG.dbf .BIG.dbf.*

# 11. The README's cmd.exe examples, as written, from the zip unzipped and put on PATH.
if [ -n "$zip" ]; then
  mkdir unzipped
  (cd unzipped && unzip -q "$zip")
  folder=$(ls -d "$PWD"/unzipped/tessmore-*-windows-x86_64)
  export WINEPATH="Z:$(echo "$folder" | tr / '\\')"
  data=$WINEPREFIX/drive_c/Data
  mkdir -p "$data" "$WINEPREFIX/drive_c/Данные"
  cp "$example" "$data/CLIENTS.DBF"
  cp "$example" "$WINEPREFIX/drive_c/Данные/Клиенты 2024.DBF"
  in_cmd() { (cd "$data" && wine cmd /c "$1" </dev/null >cmd.log 2>&1); }
  in_cmd 'tessmore /dt C:\Data\CLIENTS.DBF' || fail "the README's /dt in cmd.exe"
  cmp -s "$data/CLIENTS.txt" "$expected_text" || fail "the README's /dt: $(cat "$data/cmd.log")"
  in_cmd 'tessmore /td C:\Data\CLIENTS.txt' || fail "the README's /td in cmd.exe"
  [ "$(ls "$data" | grep -ci '^clients\.dbf$')" -eq 1 ] || fail "the round trip made two tables"
  cmp -s "$data"/[Cc][Ll][Ii][Ee][Nn][Tt][Ss].[Dd][Bb][Ff] "$example" ||
    fail "the README's round trip changed the table"
  # Wine's cmd.exe is given a quoted argument with its quotes escaped, and its "for" takes
  # "%f" for a variable of a batch file: these two examples run the programs as cmd.exe would.
  (cd "$data" && wine "$folder/kolvarin.exe" /dt 'C:\Данные\Клиенты 2024.DBF' </dev/null \
    >cmd.log 2>&1) || fail "the README's kolvarin example"
  cmp -s "$WINEPREFIX/drive_c/Данные/Клиенты 2024.txt" "$expected_text" ||
    fail "the README's kolvarin example: $(cat "$data/cmd.log")"
  rm -f "$data/CLIENTS.txt"
  for f in "$data"/*.[Dd][Bb][Ff]; do
    (cd "$data" && wine "$folder/tessmore.exe" -q /dt 'C:\Data\'"$(basename "$f")" </dev/null) ||
      fail "the README's for loop"
  done
  [ -f "$data/CLIENTS.txt" ] || fail "the README's for loop converted nothing"
  in_cmd 'tessmore /dt C:\Data\CLIENTS.DBF 2> log.txt & echo %ERRORLEVEL%'
  grep -q "Done!" "$data/log.txt" || fail "the README's log.txt: $(cat "$data/log.txt")"
  grep -q "^0" "$data/cmd.log" || fail "the README's %ERRORLEVEL%: $(cat "$data/cmd.log")"
  unset WINEPATH
fi

# 12. On a console of its own (tmux gives Wine's console a terminal) the program is the
# console's only process, as after a drop on it in Explorer: it pauses, a key ends the pause,
# and its Russian is shown through WriteConsoleW whatever the code page. Started by cmd.exe it
# shares the console and does not wait.
if command -v tmux >/dev/null; then
  mkdir console && cd console || exit 1
  cp "$example" P.DBF
  # Tenths of a second until the session running "$1" is gone; "$2": seconds after which the
  # key "$4" (x when not given) is typed; "$3": a file the screen is written to meanwhile.
  console_run() {
    local start end
    start=$(date +%s%N)
    tmux new-session -d -s tc-windows -x 120 -y 30 "cd '$PWD' && $1; sleep 0.3"
    if [ -n "${2:-}" ]; then
      sleep "$2"
      tmux send-keys -t tc-windows "${4:-x}"
    fi
    while tmux has-session -t tc-windows 2>/dev/null; do
      [ -z "${3:-}" ] || tmux capture-pane -p -t tc-windows >>"$3" 2>/dev/null
      sleep 0.1
    done
    end=$(date +%s%N)
    echo $(((end - start) / 100000000))  # tenths of a second
  }
  alone=$(console_run "wine '$windows/tessmore.exe' P.DBF")
  [ "$alone" -ge 50 ] || fail "alone on its console the program did not pause ($alone tenths)"
  key=$(console_run "wine '$windows/tessmore.exe' P.DBF" 2)
  [ "$key" -lt 45 ] || fail "a key did not end the pause ($key tenths)"
  # Ctrl-C in the pause ends it alone: the run's own status stands.
  interrupted=$(console_run "wine '$windows/tessmore.exe' P.DBF; echo \$? >status.log" 2 "" C-c)
  [ "$interrupted" -lt 45 ] || fail "Ctrl-C did not end the pause ($interrupted tenths)"
  [ "$(cat status.log)" = 0 ] || fail "Ctrl-C in the pause changed the status: $(cat status.log)"
  rm -f P.txt
  shared=$(console_run "wine cmd /c '$(echo "Z:$windows" | tr / '\\')\tessmore.exe' P.DBF")
  [ -f P.txt ] || fail "the program did not run under cmd.exe"
  [ "$shared" -lt 40 ] || fail "under cmd.exe the program paused ($shared tenths)"
  console_run "wine '$windows/kolvarin.exe' --no-wait P.DBF" "" screen.log >/dev/null
  grep -q "Конвертер" screen.log || fail "kolvarin's Russian is not on the console: $(head -5 screen.log)"
  cd .. || exit 1
else
  echo "NOTE: tmux is not installed: the console's pause and text are not checked"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures checks of the Windows programs failed"
  exit 1
fi
echo "the Windows programs behave as checked"

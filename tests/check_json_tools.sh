#!/bin/sh
# JSON Lines written by the real programs, read by Python's json module and by jq: every line
# one object, its members the table's names in order, its values the trimmed values, in UTF-8
# from the table's code page, whatever bytes they hold. Skipped (CTest's status 77) where
# Python 3 or jq is missing; tests/run.sh installs them.
# usage: check_json_tools.sh TESSMORE KOLVARIN
set -eu
for tool in python3 jq; do
  command -v "$tool" >/dev/null 2>&1 || {
    echo "$tool is not installed: the JSON checks are skipped"
    exit 77
  }
done
tessmore=$1
kolvarin=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Names and values in code page 866 with a quote, a backslash, a tab, a control byte, a
# no-break space (0xFF) and a letter; a record cut short, an empty line, a record of spaces.
printf 'DBF\005\004\210\254\357"\376\004\003A\\e\375\372\374\210\242\240\255 \374 1\t\001\374\374\372\372\374\372\374P\377\374\374\372\374     \374    \374\373\377\377\377' >T.DBF
"$tessmore" -q --no-wait /dt --json T.DBF
"$kolvarin" -q --no-wait -c /pt --json --utf8=866 T.DBF >P.jsonl
python3 - <<'PY'
import json
rows = [json.loads(line) for line in open("T.jsonl", encoding="utf-8")]
assert rows == [
    {"Имя\"": "Иван", "A\\e": " 1\t\x01"},
    {"Имя\"": "P\u00a0", "A\\e": ""},
    {"Имя\"": "", "A\\e": ""},
], rows
assert [list(row) for row in rows] == [["Имя\"", "A\\e"]] * 3
pattern = [json.loads(line) for line in open("P.jsonl", encoding="utf-8")]
assert pattern == [{"Имя\"": 5, "A\\e": 4}], pattern
PY
test "$(jq -r '.["A\\e"]' T.jsonl | head -n 1)" = "$(printf ' 1\t\001')"
test "$(jq -s 'length' T.jsonl)" = 3
test "$(jq -c 'keys_unsorted' P.jsonl)" = '["Имя\"","A\\e"]'

# The example table, as text and as JSON: the same values.
printf 'Name |Age|\r\n\r\nIvan  12\r\nPetr  7\r\n' >E.TXT
"$tessmore" -q --no-wait /td E.TXT
"$tessmore" -q --no-wait /dt --json E.dbf
test "$(jq -r '[.Name, .Age] | @tsv' E.jsonl)" = "$(printf 'Ivan\t12\nPetr\t7')"
echo "JSON Lines read back by Python's json module and by jq"

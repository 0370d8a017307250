#!/bin/sh
# Runs check_csv_tools.py where Python 3 is installed (tests/run.sh installs it, and sqlite3);
# elsewhere the check is skipped, with a message, as CTest's status 77.
command -v python3 >/dev/null 2>&1 || {
  echo "python3 is not installed: the CSV checks with Python and sqlite3 are skipped"
  exit 77
}
exec python3 "$(dirname "$0")/check_csv_tools.py" "$@"

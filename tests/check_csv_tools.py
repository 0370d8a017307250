"""The CSV of the real program against real readers and writers: Python's csv module reads
the names and values /dt shows, sqlite3's .import --csv loads the rows, and CSVs written by
Python's csv writer with each quoting option, and one saved as spreadsheets save (CR LF,
quotes only where needed, UTF-8 with a byte order mark), convert back to the same database.

usage: check_csv_tools.py TESSMORE KOLVARIN"""
import csv
import os
import random
import shutil
import sqlite3
import subprocess
import sys
import tempfile

tessmore, kolvarin = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp(prefix="csv-tools-")
failures = []


def run(program, *arguments, stdin=None):
    result = subprocess.run([program, "-q", *arguments], cwd=work, input=stdin,
                            capture_output=True)
    if result.returncode != 0:
        raise SystemExit(f"{' '.join(arguments)}: status {result.returncode}: "
                         f"{result.stderr.decode(errors='replace')}")
    return result.stdout


def path(name):
    return os.path.join(work, name)


def read(name):
    with open(path(name), "rb") as file:
        return file.read()


def check(what, got, expected):
    if got != expected:
        failures.append(f"{what}:\n  got      {got!r:.300}\n  expected {expected!r:.300}")


def text_table(random_):
    """A text table as /dt writes one, with values that need quotes in a CSV."""
    widths = [random_.choice([3, 8, 20]) for _ in range(random_.randint(1, 8))] + [248]
    alphabet = [b"a", b"Z", b"7", b" ", b",", b'"', b"'", b";"] + [bytes([b]) for b in
                                                                   (0x80, 0xA0, 0xE0, 0xF1)]

    def word(length):
        return b"".join(random_.choice(alphabet) for _ in range(length))

    # Names distinct and not empty, as a database's columns must be.
    names = [(b"N%d" % i + word(random_.randint(0, w)))[:w] for i, w in enumerate(widths)]
    lines = [b"".join(n.ljust(w) + b"|" for n, w in zip(names, widths)), b""]
    for _ in range(40):
        lines.append(b"".join(word(random_.randint(0, w)).ljust(w) + b" " for w in widths))
    return b"\r\n".join(lines) + b"\r\n"


def shown(text):
    """The names and values of a text table as /dt writes it, cut by its header's widths."""
    lines = text.split(b"\r\n")
    cells = lines[0].split(b"|")[:-1]
    rows = [[cell.rstrip(b" ") for cell in cells]]
    for line in lines[2:]:
        if not line.strip(b" "):
            continue
        row, at = [], 0
        for cell in cells:
            row.append(line[at:at + len(cell)].rstrip(b" "))
            at += len(cell) + 1
        rows.append(row)
    return rows


random_ = random.Random(23)
with open(path("T.TXT"), "wb") as file:
    file.write(text_table(random_))
run(tessmore, "/td", "T.TXT")                       # T.dbf, the table
run(tessmore, "/dt", "T.dbf")                       # T.txt, what /dt shows
run(tessmore, "/dt", "--csv", "T.dbf")              # T.csv
run(kolvarin, "/dt", "--csv", "--utf8", "T.dbf")    # T.csv again, now in UTF-8
shutil.copy(path("T.csv"), path("U.csv"))
run(tessmore, "/dt", "--csv", "T.dbf")
expected = shown(read("T.txt"))

# Python's csv module reads what /dt shows, in the table's bytes and in UTF-8.
with open(path("T.csv"), newline="", encoding="latin-1") as file:
    check("csv.reader, table bytes", [[v.encode("latin-1") for v in row]
                                      for row in csv.reader(file)], expected)
with open(path("U.csv"), newline="", encoding="utf-8") as file:
    check("csv.reader, UTF-8", [[v.encode("cp866") for v in row] for row in csv.reader(file)],
          expected)

# sqlite3 loads the rows, the first row naming the columns.
if shutil.which("sqlite3"):
    subprocess.run(["sqlite3", path("T.sqlite"), ".import --csv U.csv t"], cwd=work, check=True)
    with sqlite3.connect(path("T.sqlite")) as db:
        names = [column[1] for column in db.execute("PRAGMA table_info(t)")]
        rows = [list(row) for row in db.execute("SELECT * FROM t ORDER BY rowid")]
    check("sqlite3 .import --csv", [[v.encode("cp866") for v in row] for row in [names] + rows],
          expected)
    # And what sqlite3 writes as CSV comes back as the table.
    exported = subprocess.run(["sqlite3", "-header", "-csv", path("T.sqlite"),
                               "SELECT * FROM t ORDER BY rowid"], cwd=work, check=True,
                              capture_output=True).stdout
    with open(path("Q.csv"), "wb") as file:
        file.write(exported)
    sqlite_back = True
else:
    print("sqlite3 is not installed: its import is not checked")
    sqlite_back = False

# CSVs written by Python come back as the table /td makes of the text.
run(tessmore, "/td", "T.txt")
table = read("T.dbf")
rows = [[v.decode("latin-1") for v in row] for row in expected]
quotings = [name for name in ("QUOTE_MINIMAL", "QUOTE_ALL", "QUOTE_NONNUMERIC", "QUOTE_NONE",
                              "QUOTE_STRINGS", "QUOTE_NOTNULL") if hasattr(csv, name)]
for quoting in quotings:
    for terminator in ("\r\n", "\n"):
        with open(path("W.csv"), "w", newline="", encoding="latin-1") as file:
            writer = csv.writer(file, quoting=getattr(csv, quoting), lineterminator=terminator,
                                escapechar="\\" if quoting == "QUOTE_NONE" else None)
            # Without quotes a comma or a quote has no way to stand in a value.
            writer.writerows([[v.replace(",", ";").replace('"', "'") for v in row]
                              for row in rows] if quoting == "QUOTE_NONE" else rows)
        if quoting == "QUOTE_NONE":
            continue  # its table differs; it is read below with widths from the data
        run(tessmore, "/td", "--csv", "--like=T.dbf", "W.csv")
        check(f"csv.writer {quoting} {terminator!r}", read("W.dbf"), table)
# The QUOTE_NONE one, with widths of its data: its values come back as written.
run(tessmore, "/td", "--csv", "W.csv")
run(tessmore, "/dt", "--csv", "W.dbf")
with open(path("W.csv"), newline="", encoding="latin-1") as file:
    check("csv.writer QUOTE_NONE", list(csv.reader(file)),
          [[v.replace(",", ";").replace('"', "'") for v in row] for row in rows])
if sqlite_back:
    run(kolvarin, "/td", "--csv", "--utf8", "--like=T.dbf", "Q.csv")
    check("sqlite3 -csv", read("Q.dbf"), table)

# Saved the way spreadsheets save: UTF-8 with a byte order mark, CR LF, minimal quotes.
with open(path("S.csv"), "w", newline="", encoding="utf-8-sig") as file:
    csv.writer(file).writerows([[v.encode("latin-1").decode("cp866") for v in row]
                                for row in rows])
run(kolvarin, "/td", "--csv", "--utf8", "--like=T.dbf", "S.csv")
check("spreadsheet CSV with a byte order mark", read("S.dbf"), table)

# Through a pipe the widths pass reads a copy kept in $TMPDIR; the result is the named one's.
run(tessmore, "/td", "--csv", "T.csv")
check("through -", run(tessmore, "/td", "--csv", "-", stdin=read("T.csv")), read("T.dbf"))

shutil.rmtree(work)
if failures:
    print("\n".join(failures))
    sys.exit(1)
print("all CSV checks with the real tools passed")

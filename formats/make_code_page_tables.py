#!/usr/bin/env python3
# Writes formats/code_page_tables.h: the characters of the bytes 0x80 to 0xFF of each DOS code
# page --utf8 knows, as the system's iconv (GNU libc) converts them. A byte iconv refuses is
# one the code page leaves without a character, and is written as 0.
# Usage: python3 formats/make_code_page_tables.py > formats/code_page_tables.h
import subprocess
import sys

# In the order of enum CodePage.
PAGES = [437, 737, 775, 850, 852, 855, 857, 860, 861, 862, 863, 865, 866, 869, 1125]


def character(page, byte):
    done = subprocess.run(["iconv", "-f", f"CP{page}", "-t", "UTF-32BE"], input=bytes([byte]),
                          capture_output=True)
    if done.returncode != 0:
        return 0
    return int.from_bytes(done.stdout, "big")


def main():
    out = sys.stdout
    libc = subprocess.run(["ldd", "--version"], capture_output=True, text=True).stdout
    version = libc.splitlines()[0].replace("ldd ", "").strip()
    out.write("// The characters of the bytes 0x80 to 0xFF of each code page, 0 for a byte the page\n"
              "// has no character for. Written by formats/make_code_page_tables.py from the system's\n"
              "// iconv, which maps the bytes below 0x80, control bytes included, to ASCII in every\n"
              "// one of these pages, as the converter does. Made with:\n"
              f"//   {version}\n"
              "#pragma once\n\n#include <array>\n\nnamespace tc {\n\n"
              "struct CodePageTable {\n  int number;  // the number users know the page by\n"
              "  std::array<char32_t, 128> high;\n};\n\n// clang-format off\n"
              "inline constexpr std::array<CodePageTable, 15> CodePageTables = {{\n")
    for page in PAGES:
        points = [character(page, byte) for byte in range(0x80, 0x100)]
        high = [p for p in points if p != 0]
        if len(set(high)) != len(high) or any(p < 0x80 or p >= 0x10000 for p in high):
            sys.exit(f"code page {page}: a character twice, in ASCII or beyond 0xFFFF")
        out.write(f"    {{{page}, {{{{\n")
        for row in range(0, 128, 8):
            cells = ", ".join(f"0x{p:04X}" for p in points[row:row + 8])
            out.write(f"        {cells},  // 0x{0x80 + row:02X}\n")
        out.write("    }}},\n")
    out.write("}};\n// clang-format on\n\n}  // namespace tc\n")


main()

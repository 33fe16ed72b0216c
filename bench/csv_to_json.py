#!/usr/bin/env python3
"""The peer of `prizewheel tables dump`: Python's csv module and json.dumps, rows as objects.

usage: csv_to_json.py FILE [INDENT]   (INDENT 2, as the tool prints, by default; 0 for compact)
"""
import csv
import json
import sys


def main():
    indent = int(sys.argv[2]) if len(sys.argv) > 2 else 2
    with open(sys.argv[1], newline="", encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
    sys.stdout.write(json.dumps(rows, indent=indent or None, ensure_ascii=False))
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()

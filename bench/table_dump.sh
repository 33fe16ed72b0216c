#!/usr/bin/env bash
# `prizewheel tables dump` against Python's csv module plus json.dumps on the same 20 MB table, in
# one hyperfine run (medians), then the tool's peak memory on a 100 MB table.
#
# usage: bench/table_dump.sh [build/release/src/app/prizewheel]
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${1:-build/release/src/app/prizewheel}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 bench/make_table.py "$work/table20.csv" 20000000
hyperfine --warmup 1 --runs 5 --export-json "$work/speed.json" \
  -n "prizewheel tables dump" "$exe tables dump $work/table20.csv" \
  -n "python csv + json.dumps (indent 2)" "python3 bench/csv_to_json.py $work/table20.csv 2" \
  -n "python csv + json.dumps (compact)" "python3 bench/csv_to_json.py $work/table20.csv 0"
python3 - "$work/speed.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
ours = results[0]["median"]
for r in results:
    print("%-36s median %7.3f s  %5.1f MB/s  %5.1fx the tool's time"
          % (r["command"], r["median"], 20 / r["median"], r["median"] / ours))
PY

python3 bench/make_table.py "$work/table100.csv" 100000000
/usr/bin/time -v "$exe" tables dump "$work/table100.csv" 2>"$work/time.txt" >/dev/null
peak_kb=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$work/time.txt")
input=$(stat -c %s "$work/table100.csv")
awk -v kb="$peak_kb" -v bytes="$input" 'BEGIN {
  limit = 3 * bytes + 64 * 1024 * 1024
  printf "peak memory on a %.1f MB table: %.1f MB (limit 3x input + 64 MB = %.1f MB)\n",
         bytes / 1e6, kb * 1024 / 1e6, limit / 1e6 }'

#!/usr/bin/env python3
"""Writes a reward table shaped like the shipped ones (and like bench_csv's): ids, tiers, chances,
currencies, a quoted amount with a thousands comma, bracketed units and a comment column.

usage: make_table.py FILE BYTES
"""
import random
import sys


def main():
    path, target = sys.argv[1], int(sys.argv[2])
    rng = random.Random(42)
    header = ("Item_Id,Tier_Id,Chance,ChancePoor,Symbol_Id,Coin,Dollar,Voucher,Coins_to_LevelUP,"
              "Units,*Note\r\n")
    parts, size, row = [header], len(header), 0
    while size < target:
        line = "item_%d,%d,%d.%d,%s,%s,%d,%s,%d,\"%d,500\",[%d],%s\r\n" % (
            rng.randrange(500), row // 16, rng.randrange(100), rng.randrange(100),
            str(rng.randrange(50)) if rng.randrange(3) else "",
            "Cherry" if rng.randrange(4) else "", rng.randrange(40) * 250,
            "" if rng.randrange(8) else "0.05", rng.randrange(3), 1 + rng.randrange(30),
            rng.randrange(10), "" if rng.randrange(5) else '"tuned, see ""v2"""')
        parts.append(line)
        size += len(line)
        row += 1
    with open(path, "w", newline="") as out:
        out.write("".join(parts))


if __name__ == "__main__":
    main()

#!/usr/bin/env bash
# Compares our balance sums with Debian's `ledger` over the same postings:
# the generated 1,000,000-record year file (bench/gen_year_file.h) is
# written as a ledger journal (account code levels joined by ":", one
# balanced transaction per record against "Offset"); `ledger -f journal
# bal` is timed against SumBalanceTurnover over every account at every
# level, opening the year file included; the per-account totals must agree.
#
#   bash bench/ledger_cli_compare.sh [build folder]
#
# Installs the `ledger` package with apt-get when it is missing (the only
# script of the project that installs anything).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
tool=$build/bench/bench_ledger_sums_dump
[ -x "$tool" ] || cmake --build "$build" --target bench_ledger_sums_dump
if ! command -v ledger >/dev/null; then
  sudo apt-get install -y ledger
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
year=${QZ_BENCH_YEAR_FILE:-${TMPDIR:-/tmp}/qz_bench_2026.lvd}
"$tool" make "$year"
"$tool" journal "$year" "$work/j.ledger"

ours_start=$(date +%s.%N)
"$tool" sums "$year" > "$work/ours.txt"
ours_end=$(date +%s.%N)

ledger_start=$(date +%s.%N)
ledger -f "$work/j.ledger" bal --flat --empty --no-total \
  --balance-format '%(account) %(quantity(scrub(display_total)))\n' > "$work/theirs.txt"
ledger_end=$(date +%s.%N)

# Totals of every account ours lists (ledger prints the leaves with --flat;
# parents are summed here from their leaves).
awk 'NR > 1 { print $1, $2 }' "$work/ours.txt" | sort > "$work/ours.sorted"
awk '$1 != "Offset" {
       n = split($1, p, ":"); a = "";
       for (i = 1; i <= n; i++) { a = (i == 1 ? p[1] : a ":" p[i]); sum[a] += $2 }
     }
     END { for (a in sum) printf "%s %.2f\n", a, sum[a] }' "$work/theirs.txt" | sort > "$work/theirs.sorted"
# Accounts without postings appear only in ours, with 0.
awk '$2 != "0.00" && $2 != "-0.00"' "$work/ours.sorted" > "$work/ours.nonzero"
awk '$2 != "0.00" && $2 != "-0.00"' "$work/theirs.sorted" > "$work/theirs.nonzero"
if diff -q "$work/ours.nonzero" "$work/theirs.nonzero" >/dev/null; then
  echo "totals agree ($(wc -l < "$work/ours.nonzero") accounts)"
else
  echo "totals differ:"; diff "$work/ours.nonzero" "$work/theirs.nonzero" | head -20
  exit 1
fi
ours=$(echo "$ours_end - $ours_start" | bc -l)
theirs=$(echo "$ledger_end - $ledger_start" | bc -l)
printf 'ours (open + SumBalanceTurnover): %.3f s (inside: %s s)\n' "$ours" \
  "$(awk 'NR == 1 { print $2 }' "$work/ours.txt")"
printf 'ledger bal: %.3f s\n' "$theirs"
printf 'ratio ledger / ours: %.2f\n' "$(echo "$theirs / $ours" | bc -l)"

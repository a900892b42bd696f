#!/usr/bin/env bash
# Compares the full balance-and-turnover table of the year (opening, debit,
# credit and closing amount of every account at every level) with Debian's
# `ledger` over the same postings: the generated 1,000,000-record year file
# (bench/gen_year_file's generator, records in date order) is written as a
# ledger journal (account code levels joined by ":", one balanced
# transaction per counted record against "Offset", opening rows with the
# payee "opening"). Our side opens the year file and builds the table as the
# program does; ledger's side is four `ledger bal` runs (opening, debit,
# credit, closing). Both sides run in turn ROUNDS times (default 5, the
# order swapped every round) after one untimed run each (warm cache); the
# medians are printed, and every account's four figures must agree.
#
#   bash bench/ledger_cli_compare.sh [build folder]   (default build-rel)
#   QZ_BENCH_DIR chooses the folder of the year file (default /tmp/qz_bench_scale)
#
# A tool run by hand, never by CI: it installs the `ledger` package with
# apt-get when it is missing (the only script of the project that does).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-rel}
rounds=${ROUNDS:-5}
tool=$build/bench/bench_ledger_sums_dump
[ -x "$tool" ] || cmake --build "$build" --target bench_ledger_sums_dump
if ! command -v ledger >/dev/null; then
  echo "installing the ledger package (apt-get)"
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y ledger; else sudo apt-get install -y ledger; fi
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder=${QZ_BENCH_DIR:-/tmp/qz_bench_scale}/r1000000
"$tool" make "$folder"
year=$folder/2026.lvd
"$tool" journal "$year" "$work/j.ledger"

format='%(account) %(quantity(scrub(display_total)))\n'
ours() { "$tool" table "$year" > "$work/ours.txt"; }
theirs() {
  ledger -f "$work/j.ledger" bal --flat --no-total --limit 'payee =~ /^opening$/' \
    --balance-format "$format" > "$work/opening.txt"
  ledger -f "$work/j.ledger" bal --flat --no-total --limit 'payee !~ /^opening$/ and amount > 0' \
    --balance-format "$format" > "$work/debit.txt"
  ledger -f "$work/j.ledger" bal --flat --no-total --limit 'payee !~ /^opening$/ and amount < 0' \
    --balance-format "$format" > "$work/credit.txt"
  ledger -f "$work/j.ledger" bal --flat --empty --no-total --balance-format "$format" > "$work/closing.txt"
}
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

ours
theirs
: > "$work/ours.times"
: > "$work/theirs.times"
for ((r = 0; r < rounds; r++)); do
  if ((r % 2 == 0)); then
    seconds ours >> "$work/ours.times"
    seconds theirs >> "$work/theirs.times"
  else
    seconds theirs >> "$work/theirs.times"
    seconds ours >> "$work/ours.times"
  fi
done

# Every account's four figures: ours as printed; ledger's leaves summed up
# to every ancestor (credit turnover printed positive, as ours).
awk 'NR > 1 { printf "%s %.2f %.2f %.2f %.2f\n", $1, $2, $3, $4, $5 }' "$work/ours.txt" |
  awk '$2 != "0.00" || $3 != "0.00" || $4 != "0.00" || $5 != "0.00"' | sed 's/ -0\.00/ 0.00/g' |
  sort > "$work/ours.sorted"
awk 'FNR == 1 { k++ }
     $1 != "Offset" {
       n = split($1, p, ":"); a = "";
       for (i = 1; i <= n; i++) { a = (i == 1 ? p[1] : a ":" p[i]); v[a, k] += $2; seen[a] = 1 }
     }
     END {
       for (a in seen)
         printf "%s %.2f %.2f %.2f %.2f\n", a, v[a, 1], v[a, 2], -v[a, 3], v[a, 4]
     }' "$work/opening.txt" "$work/debit.txt" "$work/credit.txt" "$work/closing.txt" |
  awk '$2 != "0.00" || $3 != "0.00" || $4 != "0.00" || $5 != "0.00"' | sed 's/ -0\.00/ 0.00/g' |
  sort > "$work/theirs.sorted"
if diff -q "$work/ours.sorted" "$work/theirs.sorted" >/dev/null; then
  echo "figures agree: $(wc -l < "$work/ours.sorted") accounts x opening, debit, credit, closing"
else
  echo "figures differ:"
  diff "$work/ours.sorted" "$work/theirs.sorted" | head -20
  exit 1
fi
ours_s=$(median < "$work/ours.times")
theirs_s=$(median < "$work/theirs.times")
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); $rounds rounds each, warm cache"
printf 'ours (open the year file, account tree, table of every account): median %.3f s\n' "$ours_s"
printf 'ledger bal (opening, debit, credit, closing): median %.3f s\n' "$theirs_s"
printf 'ratio ledger / ours: %.1f\n' "$(echo "$theirs_s / $ours_s" | bc -l)"

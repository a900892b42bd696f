#!/usr/bin/env bash
# Builds a fuzz entry point with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and fuzzes it from the seeds. Run by hand; needs
# clang++ and, for every target but sql, a normal build in build/ (its
# libraries are linked; the evaluator's and the text grid's own sources are
# instrumented).
#   bash fuzz/run.sh sql|formula|archive|exchange|report_file|text_grid|param_file [seconds, default 600]
# Inputs that crash are written to build-fuzz/<target>/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?"a fuzz target: sql, formula, archive, exchange, report_file, text_grid or param_file"}
seconds=${2:-600}
out=${QZ_FUZZ_DIR:-$root/build-fuzz}/$target
mkdir -p "$out/corpus"
cd "$root"
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -I"$root")
case $target in
  sql)
    srcs=(fuzz/sql_fuzzer.cpp platform/db/access_sql.cpp platform/db/jet_like.cpp platform/db/error.cpp
          platform/db/collation.cpp platform/db/sql_functions.cpp platform/db/dialect.cpp
          platform/db/ddl.cpp platform/text/gbk.cpp platform/text/numbers.cpp)
    libs=(-lsqlite3)
    ;;
  formula)
    b=$root/build
    srcs=(fuzz/formula_fuzzer.cpp formula/caculate.cpp formula/builtin_functions.cpp
          formula/number_text.cpp foundation/qz_number.cpp foundation/qz_string.cpp)
    # The normal build compiles its libraries in batches, so the archive
    # members holding these sources also hold others that are needed: the
    # instrumented definitions, linked first, are the ones kept.
    libs=(-Wl,--allow-multiple-definition
          -Wl,--start-group "$b"/formula/libformula.a "$b"/foundation/libfoundation.a
          "$b"/platform/*/libplatform_*.a -Wl,--end-group
          $(pkg-config --libs Qt6Core xlsxwriter) -lsqlite3 -lcrypto)
    ;;
  text_grid)
    b=$root/build
    srcs=(fuzz/text_grid_fuzzer.cpp foundation/qz_string.cpp platform/text/gbk.cpp)
    libs=(-Wl,--start-group "$b"/platform/*/libplatform_*.a -Wl,--end-group)
    ;;
  archive|exchange|report_file|param_file)
    # The readers' libraries are taken from the normal build in build/ (the
    # project's compile-time format checks need GCC): libFuzzer's coverage
    # and the sanitizers then reach the entry point's own code only, and a
    # fault inside a reader shows as a crash.
    b=$root/build
    srcs=(fuzz/${target}_fuzzer.cpp)
    libs=(-Wl,--start-group "$b"/*/lib*.a "$b"/platform/*/libplatform_*.a -Wl,--end-group
          $(pkg-config --libs Qt6Widgets Qt6PrintSupport xlsxwriter) -lsqlite3 -lcrypto)
    flags+=($(pkg-config --cflags Qt6Widgets Qt6PrintSupport) -fPIC)
    ;;
  *) echo "unknown target $target" >&2; exit 2 ;;
esac
/usr/bin/clang++ "${flags[@]}" "${srcs[@]}" "${libs[@]}" -o "$out/fuzz_$target"
cd "$out"
./fuzz_$target -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  corpus "$root/fuzz/seeds/$target"

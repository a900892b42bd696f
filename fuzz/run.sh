#!/usr/bin/env bash
# Builds a fuzz entry point with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and fuzzes it from the seeds. Run by hand; needs
# clang++ and, for the formula evaluator, a normal build in build/ (its
# libraries are linked; the evaluator's own sources are instrumented).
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
    libs=(-Wl,--start-group "$b"/formula/libformula.a "$b"/foundation/libfoundation.a
          "$b"/platform/*/libplatform_*.a -Wl,--end-group
          $(pkg-config --libs Qt6Core xlsxwriter) -lsqlite3 -lcrypto)
    ;;
  archive|exchange|report_file|text_grid|param_file)
    # A clang tree of its own with libFuzzer's coverage in every library.
    tree=${QZ_FUZZ_DIR:-$root/build-fuzz}/tree
    if [ ! -f "$tree/build.ninja" ]; then
      cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=/usr/bin/clang -DCMAKE_CXX_COMPILER=/usr/bin/clang++ -DQZ_LIBFUZZER=ON >/dev/null
    fi
    cmake --build "$tree" --target "fuzz_${target}_replay" -- -j4
    cp "$tree/fuzz/fuzz_${target}_replay" "$out/fuzz_$target"
    ;;
  *) echo "unknown target $target" >&2; exit 2 ;;
esac
case $target in
  sql|formula) /usr/bin/clang++ "${flags[@]}" "${srcs[@]}" "${libs[@]}" -o "$out/fuzz_$target" ;;
esac
cd "$out"
./fuzz_$target -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  corpus "$root/fuzz/seeds/$target"

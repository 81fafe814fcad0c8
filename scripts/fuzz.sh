#!/usr/bin/env bash
# Builds the libFuzzer targets (clang 14, ASan + UBSan) in build/fuzz and runs
# each of them from seed corpora made of the tests' golden files.
#   fuzz.sh --ci [RUNS]   every target for a fixed number of runs (CI; default 2000),
#                         from the seeds only, with a fixed seed: the same inputs each time
#   fuzz.sh [SECONDS]     a campaign: every target for SECONDS (default 600), its
#                         corpus kept in build/fuzz/corpus/TARGET for the next campaign
#   fuzz.sh --parallel ... the targets side by side rather than one after another
#   fuzz.sh ... TARGET... only the targets named (e.g. serial_path)
# A finding stops its target and leaves the input in build/fuzz/findings/TARGET/;
# the script then fails. Turn each finding into a regression case (a golden
# file or a unit test) before fixing it.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=campaign
amount=600
parallel=false
if [ "${1:-}" = "--parallel" ]; then
  parallel=true
  shift
fi
if [ "${1:-}" = "--ci" ]; then
  mode=ci
  amount=2000
  shift
fi
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  amount=$1
  shift
fi
all=(field_reader layer_program layer_program_pages layer_program_save design_import settings
  library_load library_rewrite serial_path run_log extras_settings modbus_request run_state)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")

bash scripts/setup.sh
dir=build/fuzz
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DVZR_WERROR=ON -DVZR_FUZZ=ON -DVZR_GUI=OFF -DVZR_TESTS=OFF -DVZR_BENCH=OFF >/dev/null
cmake --build "$dir" --target $(printf '%s_fuzz ' "${targets[@]}")

# Seeds: the golden files of each reader; the script-driven targets get the
# bytes of a few operations in front of them.
seeds=$dir/seeds
want() { [[ " ${targets[*]} " == *" $1 "* ]]; }
for t in "${targets[@]}"; do
  rm -rf "${seeds:?}/$t"
  mkdir -p "$seeds/$t"
done
prefixed() {  # prefixed TARGET NAME PREFIX FILE...
  local target=$1 name=$2 prefix=$3
  shift 3
  want "$target" || return 0
  for f in "$@"; do
    { printf "$prefix"; cat "$f"; } >"$seeds/$target/$name-$(basename "$f")"
  done
}
libraries=(tests/data/library/*.lmt data/lib_material_vzr50.lmt)
prefixed field_reader plain '' tests/data/layer_program/*.vzr tests/data/design_import/*.anl \
  "${libraries[@]}"
prefixed layer_program plain '' tests/data/layer_program/*.vzr
prefixed layer_program_pages plain '' tests/data/layer_program/*.vzr
prefixed layer_program_save plain '' tests/data/layer_program/*.vzr
prefixed design_import plain '' tests/data/design_import/*.anl
prefixed settings plain '' tests/data/settings/*.ini
# The run state: the offer answered "Нет" (0) and "Да" (1) in front of each file.
prefixed run_state no '\0' tests/data/run_state/*.txt
prefixed run_state yes '\1' tests/data/run_state/*.txt
# Load: no action in between, a pick of row 1.
prefixed library_load quiet '\0\0\0\0\0\0\1' "${libraries[@]}"
# Load with a pick of row 1 and a show at the first and second field.
prefixed library_load busy '\1\1\1\2\3\1\1' "${libraries[@]}"
# Rewrite: down from row 1, up from row 2 with a move at the first field
# read, delete row 3, insert before row 2 and correct row 1 with typed values.
prefixed library_rewrite down '\1\1\0\0\0' "${libraries[@]}"
prefixed library_rewrite up '\0\2\1\4\0' "${libraries[@]}"
prefixed library_rewrite delete '\3\3\0\0\0' "${libraries[@]}"
prefixed library_rewrite insert '\2\2\0\0\0\3new\0032.5\0011' "${libraries[@]}"
prefixed library_rewrite correct '\4\1\0\0\0\3fix\0034.5\0032.2' "${libraries[@]}"
# Delete row 1 of a library whose second material has a density beyond the
# single range, with a pick of that material while the rewrite reads the
# fields: the load tells it, the pick and the reload again.
want library_rewrite && {
  printf '\3\1\2\1\2"_A"\r\n'
  printf '"1"\r\n%.0s' $(seq 33)
  printf '"_B"\r\n"1e40"\r\n'
  printf '"1"\r\n%.0s' $(seq 32)
} >"$seeds/library_rewrite/pick-during-a-rewrite"
# Serial: frames, polls, a run, a burst, a silence, a stopped crystal.
frame='\0\4\4\220\44\102'
want serial_path && printf "${frame}\4\31\5${frame}\4\31${frame}" >"$seeds/serial_path/run"
want serial_path && printf "\0\2\4\220\1\2\44\102\4\31\0\4\0\220\44\102" \
  >"$seeds/serial_path/split-and-stopped"
want serial_path && printf "\3\20\4\220\44\102\4\220\44\103\4\220\44\104\4\220\44\105\4\372\5${frame}" \
  >"$seeds/serial_path/burst-in-a-run"
want serial_path && printf "${frame}\5\4\372\4\372${frame}\6\0\0\0\0\0\0${frame}" >"$seeds/serial_path/silence-and-no-density"
# A run stopped and its layer started again: it goes on from what it reached.
want serial_path && printf "${frame}\5\4\372\4\372\0\4\4\220\44\377\377\377\1\4\0\0\0\0\4\4\220\44\102" \
  >"$seeds/serial_path/a-layer-goes-on"
# K typed during a run takes the run's values again.
want serial_path && printf "\0\0\0\20\36\0\0%s\372\4\0\220\4\64\44\102\102\4\64" \
  "$(printf '\327%.0s' $(seq 15))" >"$seeds/serial_path/k-typed-in-a-run"
# The additions' readers: a run log of three seconds and a settings file.
want run_log && printf 'date_time,elapsed_s,layer,material,frequency_hz,thickness_a,rate_a_per_s\r\n%s\r\n%s\r\n%s\r\n' \
  '2026-12-19T10:00:01+03:00,1,1,"SiO2",5999000.00,12.3,4.50' \
  '2026-12-19T10:00:02+03:00,2,1,"SiO2",5998990.50,16.8,4.50' \
  '2026-12-19T10:00:03+03:00,3,1,"a,""b""",5998981.00,21.3,4.52' >"$seeds/run_log/three-seconds"
# With the oscillation and the frame's age: no frame yet, a silence, the return.
want run_log && printf '%s\r\n' \
  'date_time,elapsed_s,layer,material,frequency_hz,thickness_a,rate_a_per_s,oscillating,frame_age_ms' \
  '2026-12-19T10:00:00+03:00,0,2,"TiO2",5999000.00,0.0,0.00,0,' \
  '2026-12-19T10:00:01+03:00,1,2,"TiO2",5998990.50,4.5,4.50,1,40' \
  '2026-12-19T10:00:02+03:00,2,2,"TiO2",5998990.50,4.5,4.50,0,2040' \
  '2026-12-19T10:00:03+03:00,3,2,"TiO2",5998981.00,9.0,4.52,1,60' >"$seeds/run_log/silence"
want extras_settings && printf '%s\r\n' '# additions' 'run_log = /data/run logs' 'mqtt=plant:1884' \
  ' station = coater-2 ' 'crystal_blank_hz = 5990000' 'crystal_end_hz = 5500000.5' 'colour = red' \
  >"$seeds/extras_settings/every-key"
# Modbus: a read of every register in one piece, a write and a read beyond
# the map byte by byte, garbage, and a frame of the longest length.
want modbus_request && printf '\14\0\1\0\0\0\6\1\4\0\0\0\33' >"$seeds/modbus_request/read"
want modbus_request && printf '\1\0\1\0\2\0\3\0\4\0\5\0\6\1\7\1\10\6\11\0\12\26\13\0\14\11\14\0\2\0\0\0\6\1\3\0\32\0\2' \
  >"$seeds/modbus_request/write-and-beyond"
want modbus_request && printf '\20GET / HTTP/1.0\r\n\r\n' >"$seeds/modbus_request/garbage"
want modbus_request && { printf '\37\0\1\0\0\0\376\1\20'; head -c 300 /dev/zero; } \
  >"$seeds/modbus_request/longest"

max_len() {
  case $1 in
    layer_program | layer_program_pages | layer_program_save | run_state) echo 16384 ;;
    library_load) echo 32768 ;;
    library_rewrite | settings) echo 8192 ;;
    *) echo 4096 ;;
  esac
}

fuzz_one() {  # fuzz_one TARGET: runs it and prints its line; fails on a finding
  local t=$1 bin=$dir/fuzz/${1}_fuzz findings=$dir/findings/$1 log=$dir/$1.log corpus args result
  mkdir -p "$findings"
  if [ "$mode" = ci ]; then
    corpus=$(mktemp -d)
    args=(-runs="$amount" -seed=1)
  else
    corpus=$dir/corpus/$t
    mkdir -p "$corpus"
    args=(-max_total_time="$amount")
  fi
  local start
  start=$(date +%s)
  local ok=true
  ASAN_OPTIONS=detect_leaks=1 "$bin" "${args[@]}" -max_len="$(max_len "$t")" -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" "$seeds/$t" \
    >"$log" 2>&1 || ok=false
  result=ok
  $ok || result="FINDING (see $log and $findings/)"
  local runs cov
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 || true)
  echo "$t: ${runs:-?} runs in $(($(date +%s) - start)) s, ${cov:-cov: ?}, corpus $(ls "$corpus" | wc -l), $result"
  [ "$mode" = ci ] && rm -rf "$corpus"
  $ok
}

status=0
if $parallel; then
  pids=()
  for t in "${targets[@]}"; do
    fuzz_one "$t" >"$dir/$t.summary" &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || status=1
    cat "$dir/${targets[$i]}.summary"
  done
else
  for t in "${targets[@]}"; do
    fuzz_one "$t" || status=1
  done
fi
exit $status

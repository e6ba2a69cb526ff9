#!/usr/bin/env bash
# Load figures of qor-server from qor-loadgen: each run starts a fresh server (its own
# database in a temporary folder, port 0) whose game 0 ends after the setup, plays the
# players through that game's end and prints one line of figures with the machine's load.
#
#   bench/backend/load_figures.sh [--build DIR] [--runs N] [--players N] [--lead S]
#                                 [--server-args "..."] [-- loadgen options...]
#   e.g. bench/backend/load_figures.sh --players 100000 --lead 140 -- --connections per-request --threads 8
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build-rel
runs=5
players=10000
lead=40  # Seconds from the server's start to the end of game 0: room for the setup
server_args=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --players) players=$2; shift 2 ;;
    --lead) lead=$2; shift 2 ;;
    --server-args) server_args=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
server=$build/backend/qor-server
loadgen=$build/tools/loadgen/qor-loadgen
for b in "$server" "$loadgen"; do
  [ -x "$b" ] || { echo "build $b first (cmake -DCMAKE_BUILD_TYPE=Release -B $build; ninja -C $build qor-server qor-loadgen)" >&2; exit 1; }
done

dir=$(mktemp -d /tmp/qor-load-figures.XXXXXX)
[ -n "$dir" ] && [ -d "$dir" ] || { echo "no temporary folder" >&2; exit 1; }
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

echo "players $players, loadgen options: ${*:-none}, server options: ${server_args:-none}"
failed=0
for run in $(seq "$runs"); do
  rm -f "$dir"/qor.sqlite* "$dir"/server.*
  now=$(date +%s)
  # shellcheck disable=SC2086
  "$server" --port 0 --db "$dir/qor.sqlite" --epoch $((now - 150 + lead)) $server_args \
    >"$dir/server.out" 2>"$dir/server.err" &
  server_pid=$!
  for _ in $(seq 100); do grep -q listening "$dir/server.out" && break; sleep 0.1; done
  port=$(sed -n 's/.*:\([0-9]*\)$/\1/p' "$dir/server.out" | head -1)
  [ -n "$port" ] || { cat "$dir/server.err" >&2; exit 1; }
  load_before=$(cut -d' ' -f1 /proc/loadavg)
  rc=0
  "$loadgen" --port "$port" --players "$players" --server-pid "$server_pid" "$@" >"$dir/loadgen.out" 2>&1 || rc=$?
  load_after=$(cut -d' ' -f1 /proc/loadavg)
  kill "$server_pid"; wait "$server_pid" 2>/dev/null || true
  server_pid=
  awk -v run="$run" -v rc="$rc" -v lb="$load_before" -v la="$load_after" '
    /^game\/finish +requests/ { fe = $5 }
    /^game\/finish +latency/  { fp50 = $5; fp99 = $9 }
    /^word log +requests/     { le = $6 }
    /^word log +latency/      { lp99 = $10 }
    /^game\/scores +requests/ { se = $5 }
    /^game\/scores +latency/  { sp50 = $5; sp99 = $9 }
    /^server peak RSS/        { rss = $4 }
    END { printf "run %s: finish errors %s p50 %s p99 %s ms | log errors %s p99 %s ms | scores errors %s p50 %s p99 %s ms | RSS %s MiB | load %s -> %s | rc %s\n",
                 run, fe, fp50, fp99, le, lp99, se, sp50, sp99, rss, lb, la, rc }' "$dir/loadgen.out"
  if [ "$rc" -ne 0 ]; then
    failed=$((failed + 1))
    grep -E 'error|failed|no reply' "$dir/loadgen.out" | head -5 >&2 || true
  fi
done
[ "$failed" -eq 0 ]

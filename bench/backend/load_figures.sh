#!/usr/bin/env bash
# Load figures of qor-server from qor-loadgen: each run starts a fresh server (its own
# database in a temporary folder, port 0) whose game 0 ends after the setup, plays the
# players through that game's end and prints one line of figures with the machine's load.
# With --cluster each run starts scripts/cluster instead (PostgreSQL, Redis, three instances,
# nginx) in the temporary folder and loads nginx; the line then gives each process's peak
# memory. Each line gives the CPU seconds per 1,000 players of the server (or of the
# cluster's instances, PostgreSQL, Redis and nginx) and the machine's busy share, over the
# whole run (setup included) and from just before the game's end.
#
#   bench/backend/load_figures.sh [--build DIR] [--runs N] [--players N] [--lead S] [--cluster]
#                                 [--server-args "..."] [--settings FILE] [-- loadgen options...]
#   --settings: the servers' settings instead of resources/deployment.json (its sign-up limit is
#   lifted the same way)
#   QOR_PORT: with --cluster, the cluster's port (the ports after it as scripts/cluster takes
#   them) instead of a random free one
#   e.g. bench/backend/load_figures.sh --players 100000 --lead 140 -- --connections per-request --threads 8
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build-rel
runs=5
players=10000
lead=40  # Seconds from the server's start to the end of game 0: room for the setup
server_args=""
cluster=0
settings=resources/deployment.json
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --players) players=$2; shift 2 ;;
    --lead) lead=$2; shift 2 ;;
    --server-args) server_args=$2; shift 2 ;;
    --cluster) cluster=1; shift ;;
    --settings) settings=$2; shift 2 ;;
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
cluster_port=
cluster() { QOR_PORT=$cluster_port QOR_CLUSTER_DIR="$dir/cluster" scripts/cluster "$@"; }
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "$cluster_port" ] && { cluster stop >/dev/null 2>&1 || true; }
  wait 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
# PostgreSQL's own user (under root) goes through to the cluster's folder inside.
[ "$cluster" -eq 1 ] && chmod 711 "$dir"
# qor-loadgen signs all its players up from one address: its servers' settings lift the
# limit of sign-ups per address that a deployment keeps.
# The limit's own line is changed: a second member of that name before it would be read and
# then overridden by the file's.
sed 's/"signUpLimit": *[0-9]*/"signUpLimit": 1000000000/' "$settings" >"$dir/settings.json"
grep -q '"signUpLimit": 1000000000' "$dir/settings.json" || { echo "no sign-up limit in the settings to lift" >&2; exit 1; }

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# The cluster's port and the ones after it, below the ephemeral range: there the instances'
# own connections could take one before its instance listens.
cluster_ports() {
  local p
  # QOR_PORT: a port of the caller's own range instead of a random one.
  if [ -n "${QOR_PORT:-}" ]; then
    p=$QOR_PORT
    port_free "$p" && port_free $((p + 1)) && port_free $((p + 2)) && port_free $((p + 3)) && port_free $((p + 10)) \
      && port_free $((p + 11)) && { echo "$p"; return 0; }
    return 1
  fi
  for _ in $(seq 50); do
    p=$((20000 + RANDOM % 12000))
    port_free "$p" && port_free $((p + 1)) && port_free $((p + 2)) && port_free $((p + 3)) && port_free $((p + 10)) \
      && port_free $((p + 11)) \
      && { echo "$p"; return 0; }
  done
  return 1
}
peak_mib() { awk '/VmHWM/ { printf "%d", $2 / 1024 }' "/proc/$1/status" 2>/dev/null || echo "?"; }
# Each process's peak memory while the cluster still runs.
cluster_peaks() {
  local c=$dir/cluster out="" i w=0 v
  for i in 1 2 3; do out+="server$i $(peak_mib "$(cat "$c/server-$i.pid")") "; done
  out+="redis $(peak_mib "$(cat "$c/redis.pid")") "
  for i in $(pgrep -P "$(cat "$c/nginx.pid")"); do v=$(peak_mib "$i"); [ "$v" -gt "$w" ] 2>/dev/null && w=$v; done
  out+="nginx worker $w "
  w=0
  for i in $(pgrep -P "$(head -n 1 "$c/postgres/postmaster.pid")"); do v=$(peak_mib "$i"); [ "$v" -gt "$w" ] 2>/dev/null && w=$v; done
  echo "${out}postgres backend $w"
}

# CPU ticks of a process with its threads and its children, those gone included.
proc_ticks() {  # pid...
  local sum=0 p
  for p in "$@"; do
    [ -r "/proc/$p/stat" ] || continue
    sum=$((sum + $(awk '{ sub(/^.*\) /, ""); print $12 + $13 + $14 + $15 }' "/proc/$p/stat")))
  done
  echo "$sum"
}
tree_ticks() {  # pid: the process and its children, alive or gone
  # shellcheck disable=SC2046
  proc_ticks "$1" $(pgrep -P "$1")
}
# "server postgres redis nginx" ticks of the cluster, or "server" of the one instance.
run_ticks() {
  if [ "$cluster" -eq 1 ]; then
    local c=$dir/cluster i s=0
    for i in 1 2 3; do s=$((s + $(proc_ticks "$(cat "$c/server-$i.pid")"))); done
    echo "$s $(tree_ticks "$(head -n 1 "$c/postgres/postmaster.pid")") $(proc_ticks "$(cat "$c/redis.pid")") $(tree_ticks "$(cat "$c/nginx.pid")")"
  else
    echo "$(proc_ticks "$server_pid")"
  fi
}
busy_sample() { awk '/^cpu / { print $2 + $3 + $4 + $7 + $8, $2 + $3 + $4 + $5 + $6 + $7 + $8 }' /proc/stat; }
tck=$(getconf CLK_TCK)
# CPU seconds per 1,000 players of each part, and the machine's busy share, over the load.
cpu_figures() {  # ticks before, after, busy before, after
  awk -v a="$1" -v b="$2" -v ba="$3" -v bb="$4" -v hz="$tck" -v n="$players" -v cluster="$cluster" 'BEGIN {
    split(a, x, " "); split(b, y, " "); split(ba, p, " "); split(bb, q, " ")
    split(cluster ? "servers postgres redis nginx" : "server", names, " ")
    out = "CPU s per 1000 players:"
    for (i = 1; i in names; i++) out = out sprintf(" %s %.2f", names[i], (y[i] - x[i]) / hz / n * 1000)
    printf "%s | busy %.0f%%", out, 100 * (q[1] - p[1]) / (q[2] - p[2]) }'
}

echo "players $players, loadgen options: ${*:-none}, server options: ${server_args:-none}"
failed=0
for run in $(seq "$runs"); do
  rm -f "$dir"/qor.sqlite* "$dir"/server.*
  now=$(date +%s)
  peaks=""
  if [ "$cluster" -eq 1 ]; then
    cluster_port=$(cluster_ports) || { echo "no free ports for the cluster" >&2; exit 1; }
    QOR_SETTINGS=$dir/settings.json QOR_SERVER=$server QOR_SERVER_ARGS="--epoch $((now - 150 + lead)) $server_args" cluster start >"$dir/cluster.log" 2>&1 \
      || { cat "$dir/cluster.log" >&2; exit 1; }
    port=$cluster_port
    pid_args=()
  else
    # shellcheck disable=SC2086
    "$server" --config "$dir/settings.json" --port 0 --db "$dir/qor.sqlite" --epoch $((now - 150 + lead)) $server_args \
      >"$dir/server.out" 2>"$dir/server.err" &
    server_pid=$!
    for _ in $(seq 100); do grep -q listening "$dir/server.out" && break; sleep 0.1; done
    port=$(sed -n 's/.*:\([0-9]*\)$/\1/p' "$dir/server.out" | head -1)
    [ -n "$port" ] || { cat "$dir/server.err" >&2; exit 1; }
    pid_args=(--server-pid "$server_pid")
  fi
  load_before=$(cut -d' ' -f1 /proc/loadavg)
  ticks_before=$(run_ticks)
  busy_before=$(busy_sample)
  # Again just before the game's end, when the setup is over.
  rm -f "$dir/at_end"
  ( while [ "$(date +%s%N)" -lt $(( ((now + lead) * 1000 - 500) * 1000000 )) ]; do sleep 0.05; done
    echo "$(run_ticks)|$(busy_sample)" >"$dir/at_end" ) &
  sampler=$!
  rc=0
  "$loadgen" --port "$port" --players "$players" "${pid_args[@]}" "$@" >"$dir/loadgen.out" 2>&1 || rc=$?
  load_after=$(cut -d' ' -f1 /proc/loadavg)
  ticks_after=$(run_ticks)
  busy_after=$(busy_sample)
  kill "$sampler" 2>/dev/null || true
  wait "$sampler" 2>/dev/null || true
  cpu="whole run: $(cpu_figures "$ticks_before" "$ticks_after" "$busy_before" "$busy_after")"
  if [ -s "$dir/at_end" ]; then
    cpu+=" | from the game's end: $(cpu_figures "$(cut -d'|' -f1 "$dir/at_end")" "$ticks_after" "$(cut -d'|' -f2 "$dir/at_end")" "$busy_after")"
  fi
  if [ "$cluster" -eq 1 ]; then
    peaks=" | peak MiB: $(cluster_peaks)"
    cluster stop >/dev/null
    cluster_port=
    rm -rf "$dir/cluster"
  else
    kill "$server_pid"; wait "$server_pid" 2>/dev/null || true
    server_pid=
  fi
  awk -v run="$run" -v rc="$rc" -v lb="$load_before" -v la="$load_after" -v peaks="$peaks" -v cpu="$cpu" '
    /^game\/finish +requests/ { fe = $5 }
    /^game\/finish +latency/  { fp50 = $5; fp99 = $9 }
    /^word log +requests/     { le = $6 }
    /^word log +latency/      { lp99 = $10 }
    /^game\/scores +requests/ { se = $5 }
    /^game\/scores +latency/  { sp50 = $5; sp99 = $9 }
    /^server peak RSS/        { rss = $4 }
    END { if (rss != "") peaks = " | RSS " rss " MiB"
          printf "run %s: finish errors %s p50 %s p99 %s ms | log errors %s p99 %s ms | scores errors %s p50 %s p99 %s ms%s | %s | load %s -> %s | rc %s\n",
                 run, fe, fp50, fp99, le, lp99, se, sp50, sp99, peaks, cpu, lb, la, rc }' "$dir/loadgen.out"
  if [ "$rc" -ne 0 ]; then
    failed=$((failed + 1))
    grep -E 'error|failed|no reply' "$dir/loadgen.out" | head -5 >&2 || true
  fi
done
[ "$failed" -eq 0 ]

#!/usr/bin/env bash
# The server's CPU for one "game/finish" and one word log, beside nginx's CPU for a
# connection that posts a body of the same size and gets a reply of the same size.
#
# qor-server (SQLite, its own temporary folder) is driven by qor-loadgen with a connection a
# request: its players finish game 0 and send its word log in the 5 s after the game's end.
# The CPU of the server's threads is read from /proc just before that end and just after the
# last of those requests (the ranking is asked for only 10 s after the end), and divided by
# their number: the network threads alone, and the whole process with its writer. nginx
# answers the same bodies (wrk, "Connection: close", so a connection a request too) with
# `return 200` and a reply of the same bytes; its workers' CPU is divided by the requests
# wrk counted. Each round prints the machine's busy share over its measurement: figures
# taken while the machine was full say little. Installs wrk and nginx-light from Debian's
# packages when they are missing (run by hand; nothing of the build or the tests needs them).
#
#   bench/backend/request_cpu.sh [--build DIR] [--rounds N] [--players N] [--server-cpus LIST]
#                                [--client-cpus LIST] [--seconds S]
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/backend/bench_common.sh

build=build-rel
rounds=3
players=20000
server_cpus=12-13
client_cpus=8-11
seconds=5
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --players) players=$2; shift 2 ;;
    --server-cpus) server_cpus=$2; shift 2 ;;
    --client-cpus) client_cpus=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
bench_tools
bench_binaries "$build"
# Threads of each server: one per core of the set.
threads=$(count_cpus "$server_cpus")
tck=$(getconf CLK_TCK)

dir=$(mktemp -d /tmp/qor-request-cpu.XXXXXX)
[ -n "$dir" ] && [ -d "$dir" ] || { echo "no temporary folder" >&2; exit 1; }
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
# The limit's own line is changed: a second member of that name before it would be read and
# then overridden by the file's.
sed 's/"signUpLimit": *[0-9]*/"signUpLimit": 1000000000/' resources/deployment.json >"$dir/settings.json"
grep -q '"signUpLimit": 1000000000' "$dir/settings.json" || { echo "no sign-up limit in the settings to lift" >&2; exit 1; }

# Clock ticks of a process's threads: "net" those of the network threads (unnamed), "all" all.
ticks() {  # pid -> "net all"
  local net=0 all=0 t comm v
  for t in /proc/"$1"/task/*; do
    comm=$(cat "$t/comm" 2>/dev/null) || continue
    v=$(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "$t/stat" 2>/dev/null) || continue
    all=$((all + v))
    [ "$comm" = qor-server ] && net=$((net + v))
  done
  echo "$net $all"
}
# Ticks of nginx's workers.
nginx_ticks() {
  local sum=0 p
  for p in $(pgrep -P "$1"); do sum=$((sum + $(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$p/stat"))); done
  echo "$sum"
}
busy_sample() { awk '/^cpu / { print $2 + $3 + $4 + $7 + $8, $2 + $3 + $4 + $5 + $6 + $7 + $8 }' /proc/stat; }
busy_share() {  # "busy total" before, after -> percent
  awk -v a="$1" -v b="$2" 'BEGIN { split(a, x, " "); split(b, y, " "); printf "%.0f", 100 * (y[1] - x[1]) / (y[2] - x[2]) }'
}

# nginx on the server's cores: every request answered with a reply of the server's size.
nginx_reply_finish='{"okMessage":"score recorded","onlineUsers":"1234"}'
nginx_reply_log='{"okMessage":"logged"}'
mkdir -p "$dir/nginx"
chmod 711 "$dir"
nginx_conf() {
  cat <<NGINX
worker_processes $threads;
daemon off;
pid $dir/nginx/nginx.pid;
error_log $dir/nginx/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $dir/nginx;
  client_max_body_size 1m;
  client_body_buffer_size 64k;
  proxy_temp_path $dir/nginx;
  fastcgi_temp_path $dir/nginx;
  uwsgi_temp_path $dir/nginx;
  scgi_temp_path $dir/nginx;
  default_type application/json;
  server {
    listen 127.0.0.1:$1 reuseport;
    location /finish { return 200 '$nginx_reply_finish'; }
    location /log { return 200 '$nginx_reply_log'; }
  }
}
NGINX
}
bench_start_nginx nginx_conf "$server_cpus" /log
pids+=("$nginx_pid")

# wrk posts a body of n bytes on a new connection each time; prints the requests it made.
nginx_per_request() {  # path bytes -> "ms busy%"
  head -c "$2" /dev/zero | tr '\0' 'a' >"$dir/body.$2"
  cat >"$dir/post.lua" <<LUA
local f = io.open("$dir/body.$2", "rb")
wrk.method = "POST"
wrk.body = f:read("*a")
f:close()
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.headers["Connection"] = "close"
LUA
  local before after b0 b1 n
  b0=$(busy_sample)
  before=$(nginx_ticks "$nginx_pid")
  n=$(taskset -c "$client_cpus" wrk -t "$(count_cpus "$client_cpus")" -c 64 -d "${seconds}s" -s "$dir/post.lua" \
        "http://127.0.0.1:$nginx_port$1" | awk '/requests in/ { print $1 }')
  after=$(nginx_ticks "$nginx_pid")
  b1=$(busy_sample)
  awk -v t=$((after - before)) -v n="$n" -v hz="$tck" -v busy="$(busy_share "$b0" "$b1")" \
    'BEGIN { printf "%.4f %s\n", 1000 * t / hz / n, busy }'
}

echo "players $players, server and nginx on CPUs $server_cpus ($threads threads each), clients on $client_cpus"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-6s %10s %10s %6s | %12s %12s %6s | %6s\n' round "qor net ms" "qor all ms" busy% "nginx ms 200B" "nginx ms log" busy% ratio
lead=45
for r in $(seq "$rounds"); do
  rm -f "$dir"/qor.sqlite* "$dir"/server.* "$dir"/loadgen.out
  now=$(date +%s)
  taskset -c "$server_cpus" "$server" --config "$dir/settings.json" --port 0 --db "$dir/qor.sqlite" --threads "$threads" \
    --epoch $((now - 150 + lead)) >"$dir/server.out" 2>"$dir/server.err" &
  server_pid=$!
  pids+=("$server_pid")
  for _ in $(seq 100); do grep -q listening "$dir/server.out" && break; sleep 0.1; done
  port=$(sed -n 's/.*:\([0-9]*\)$/\1/p' "$dir/server.out" | head -1)
  [ -n "$port" ] || { cat "$dir/server.err" >&2; exit 1; }
  taskset -c "$client_cpus" stdbuf -oL "$loadgen" --port "$port" --players "$players" --config "$dir/settings.json" \
    --connections per-request >"$dir/loadgen.out" 2>&1 &
  loadgen_pid=$!
  pids+=("$loadgen_pid")
  # Just before the end, and after the 5 s of finishes and logs (the scores come at 10 s).
  end=$((now + lead))
  while [ "$(date +%s%N)" -lt $(( (end * 1000 - 300) * 1000000 )) ]; do sleep 0.05; done
  grep -q "players will finish" "$dir/loadgen.out" || { echo "the setup did not finish before the game's end: fewer --players" >&2; cat "$dir/loadgen.out" >&2; exit 1; }
  read -r net0 all0 < <(ticks "$server_pid")
  b0=$(busy_sample)
  while [ "$(date +%s%N)" -lt $(( (end * 1000 + 7000) * 1000000 )) ]; do sleep 0.05; done
  read -r net1 all1 < <(ticks "$server_pid")
  b1=$(busy_sample)
  # The ranking's burst comes after the measurement: only the finishes and logs must all pass.
  wait "$loadgen_pid" || true
  for route in "game/finish" "word log"; do
    grep -Eq "^$route +requests $players +errors 0 " "$dir/loadgen.out" \
      || { echo "$route did not all pass:" >&2; grep -E "^($route|setup)" "$dir/loadgen.out" | head -5 >&2; exit 1; }
  done
  kill "$server_pid"; wait "$server_pid" 2>/dev/null || true
  requests=$((2 * players))
  qor_net=$(awk -v t=$((net1 - net0)) -v n="$requests" -v hz="$tck" 'BEGIN { printf "%.4f", 1000 * t / hz / n }')
  qor_all=$(awk -v t=$((all1 - all0)) -v n="$requests" -v hz="$tck" 'BEGIN { printf "%.4f", 1000 * t / hz / n }')
  qor_busy=$(busy_share "$b0" "$b1")
  read -r n_small n_busy1 < <(nginx_per_request /finish 300)
  read -r n_log n_busy2 < <(nginx_per_request /log 14000)
  awk -v r="$r" -v qn="$qor_net" -v qa="$qor_all" -v qb="$qor_busy" -v ns="$n_small" -v nl="$n_log" -v nb="$n_busy1/$n_busy2" \
    'BEGIN { printf "%-6s %10s %10s %6s | %12s %12s %6s | %6.2f\n", r, qn, qa, qb, ns, nl, nb, qn / ((ns + nl) / 2) }'
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "ms: CPU milliseconds a request; qor's are the mean of a finish and a word log; ratio: qor's network threads to nginx's mean of the two sizes"

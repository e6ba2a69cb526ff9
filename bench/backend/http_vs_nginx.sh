#!/usr/bin/env bash
# Requests per second of qor-server beside nginx serving a file of the same bytes, on the
# same cores, measured by wrk in one run:
#   - the cheapest GET route, "game/getGameServerInfo";
#   - "game/scores" of a game with a full ranking (1000 entries, about 56 KB).
# Installs wrk and nginx-light from Debian's packages when they are missing (this script
# is run by hand; nothing of the build or the tests needs them).
#
#   bench/backend/http_vs_nginx.sh [--build DIR] [--server-cpus LIST] [--client-cpus LIST]
#                                  [--rounds N] [--seconds S] [--connections C]
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/backend/bench_common.sh

build=build-rel
server_cpus=12-13
client_cpus=8-11
rounds=3
seconds=10
connections=64
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --server-cpus) server_cpus=$2; shift 2 ;;
    --client-cpus) client_cpus=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --connections) connections=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

bench_tools
bench_binaries "$build"
# Threads of each server: one per core of the set.
threads=$(count_cpus "$server_cpus")

dir=$(mktemp -d /tmp/qor-http-bench.XXXXXX)
[ -n "$dir" ] && [ -d "$dir" ] || { echo "no temporary folder" >&2; exit 1; }
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

# A server whose game 0 ends 15 s from now: 1000 players finish it, and its ranking is
# then the 56 KB reply.
now=$(date +%s)
taskset -c "$server_cpus" "$server" --port 0 --db "$dir/qor.sqlite" --threads "$threads" \
  --epoch $((now - 150 + 15)) >"$dir/server.out" 2>"$dir/server.err" &
pids+=($!)
for _ in $(seq 100); do grep -q listening "$dir/server.out" && break; sleep 0.1; done
port=$(sed -n 's/.*:\([0-9]*\)$/\1/p' "$dir/server.out" | head -1)
[ -n "$port" ] || { cat "$dir/server.err" >&2; exit 1; }
"$loadgen" --port "$port" --players 1000 >"$dir/loadgen.out" || { cat "$dir/loadgen.out" >&2; exit 1; }

# The scores form: {"gameId":"0"} under the request passphrase, as the client sends it.
passphrase=$(sed -n 's/.*"requestPassphrase": *"\([^"]*\)".*/\1/p' resources/deployment.json)
key=$(printf '%s' "$passphrase" | sha256sum | cut -c1-64)
cipher=$(printf '{"gameId":"0"}' | openssl enc -aes-256-cbc -K "$key" -iv 00000000000000000000000000000000 -base64 -A)
form="param=$(printf '%s' "$cipher" | sed 's/+/%2B/g; s/\//%2F/g; s/=/%3D/g')"

base="http://127.0.0.1:$port/en/index.php?r="
curl -s "${base}game/getGameServerInfo" >"$dir/info.json"
curl -s -X POST -H 'Content-Type: application/x-www-form-urlencoded' --data "$form" "${base}game/scores" >"$dir/scores.json"
grep -q '"scores":\[' "$dir/scores.json" || { echo "no ranking: $(head -c 200 "$dir/scores.json")" >&2; exit 1; }

# nginx with the same bytes as files, on the same cores, as many workers as the server has
# threads; no log, files from the page cache through sendfile.
mkdir -p "$dir/www" "$dir/nginx"
# nginx started by root serves as another user.
chmod 711 "$dir"
chmod 755 "$dir/www"
cp "$dir/info.json" "$dir/www/info.json"
cp "$dir/scores.json" "$dir/www/scores.json"
nginx_conf() {
  cat <<EOF
worker_processes $threads;
daemon off;
pid $dir/nginx/nginx.pid;
error_log $dir/nginx/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 1000000;
  open_file_cache max=16 inactive=60s;
  open_file_cache_valid 60s;
  client_body_temp_path $dir/nginx;
  proxy_temp_path $dir/nginx;
  fastcgi_temp_path $dir/nginx;
  uwsgi_temp_path $dir/nginx;
  scgi_temp_path $dir/nginx;
  default_type application/json;
  server {
    listen 127.0.0.1:$1 reuseport;
    root $dir/www;
  }
}
EOF
}
bench_start_nginx nginx_conf "$server_cpus" /info.json
pids+=("$nginx_pid")

cat >"$dir/post.lua" <<EOF
wrk.method = "POST"
wrk.body = "$form"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
EOF

wrk_rps() {  # url [script]
  local args=(-t "$(count_cpus "$client_cpus")" -c "$connections" -d "${seconds}s" --latency)
  [ $# -gt 1 ] && args+=(-s "$2")
  taskset -c "$client_cpus" wrk "${args[@]}" "$1" | tee -a "$dir/wrk.log" | awk '/Requests\/sec/ {print $2}'
}

echo "server and nginx on CPUs $server_cpus ($threads each), wrk on $client_cpus, $connections connections," \
  "${seconds} s per measurement; info reply $(wc -c <"$dir/info.json") B, scores reply $(wc -c <"$dir/scores.json") B"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-6s %12s %12s %7s   %12s %12s %7s\n' round "info qor" "info nginx" ratio "scores qor" "scores nginx" ratio
for r in $(seq "$rounds"); do
  iq=$(wrk_rps "${base}game/getGameServerInfo")
  in=$(wrk_rps "http://127.0.0.1:$nginx_port/info.json")
  sq=$(wrk_rps "${base}game/scores" "$dir/post.lua")
  sn=$(wrk_rps "http://127.0.0.1:$nginx_port/scores.json")
  awk -v r="$r" -v iq="$iq" -v in_="$in" -v sq="$sq" -v sn="$sn" \
    'BEGIN { printf "%-6s %12s %12s %7.2f   %12s %12s %7.2f\n", r, iq, in_, iq / in_, sq, sn, sq / sn }' 
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
if grep -q 'Non-2xx' "$dir/wrk.log"; then
  echo "some answers were not 2xx:" >&2
  grep -B8 'Non-2xx' "$dir/wrk.log" >&2
  exit 1
fi

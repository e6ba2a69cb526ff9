# Shared by the backend's benchmark scripts (sourced): wrk and nginx from Debian's packages
# when they are missing, the built server and load generator, and the size of a CPU list.

# Sets nginx_bin.
bench_tools() {
  local need=() sudo=()
  command -v wrk >/dev/null || need+=(wrk)
  command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || need+=(nginx-light)
  if [ ${#need[@]} -gt 0 ]; then
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
  fi
  nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
}

# Sets server and loadgen from the build folder given, or stops when one is not built.
bench_binaries() {
  local b
  server=$1/backend/qor-server
  loadgen=$1/tools/loadgen/qor-loadgen
  for b in "$server" "$loadgen"; do
    [ -x "$b" ] || { echo "build $b first (cmake -DCMAKE_BUILD_TYPE=Release -B $1; ninja -C $1 qor-server qor-loadgen)" >&2; exit 1; }
  done
}

# The number of CPUs in a list such as 8-11,14.
count_cpus() {
  local n=0 part
  for part in ${1//,/ }; do
    if [[ $part == *-* ]]; then n=$((n + ${part#*-} - ${part%-*} + 1)); else n=$((n + 1)); fi
  done
  echo $n
}

# Starts nginx on the CPUs given on a port nobody holds (a few random ones in turn, as the
# machine is shared): the function named writes its configuration for a port to standard
# output, and the path given must answer once it listens. Sets nginx_pid and nginx_port;
# stops with nginx's error log when none starts. Its files live in $dir/nginx.
bench_start_nginx() {
  local write_conf=$1 cpus=$2 probe=$3
  nginx_pid=
  for _ in $(seq 20); do
    nginx_port=$((20000 + RANDOM % 10000))
    "$write_conf" "$nginx_port" >"$dir/nginx.conf"
    : >"$dir/nginx/error.log"
    taskset -c "$cpus" "$nginx_bin" -c "$dir/nginx.conf" -p "$dir/nginx" &
    nginx_pid=$!
    sleep 0.5
    if kill -0 "$nginx_pid" 2>/dev/null && curl -sf "http://127.0.0.1:$nginx_port$probe" >/dev/null; then return 0; fi
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
    nginx_pid=
  done
  cat "$dir/nginx/error.log" >&2
  exit 1
}

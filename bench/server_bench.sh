#!/usr/bin/env bash
# Requests per second and p50/p99 latency of prizewheel-server with wrk, on loopback: the
# impression credit, a balance read, a vault transfer and a 400-event batch, each against
# SQLite, PostgreSQL and the store-less cpp-httplib peer in the same run. The server gets one
# core (taskset), wrk two others. Each figure is the median of three runs.
#
#   bench/server_bench.sh [seconds per run, default 3]
#
# PW_BENCH_DB_DIR puts the SQLite file elsewhere (/dev/shm takes the disk out of the figures).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [ -z "${PW_TEST_PG_URL:-}" ]; then
  exec scripts/with-postgres "$0" "$@"
fi
secs=${1:-3}
server_core=${PW_BENCH_SERVER_CORE:-2}
client_cores=${PW_BENCH_CLIENT_CORES:-3,4}

if [ ! -x build/release/server/prizewheel-server ] || [ ! -x build/release/server/bench/prizewheel-server-peer ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j 8 --target prizewheel-server prizewheel-server-peer >/dev/null
fi

work=$(mktemp -d /tmp/pw-bench.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work" "${PW_BENCH_DB_DIR:-$work}/pw-bench-$$.db"*
}
trap cleanup EXIT

key=$(openssl rand -hex 18); token=$(openssl rand -hex 32); events_key=$(openssl rand -base64 66 | tr -d '\n')
admin=$(openssl rand -hex 32)
cat >"$work/settings.json" <<JSON
{"backendHost": "http://127.0.0.1:8470", "analyticsHost": "http://127.0.0.1:8470/analytics",
 "analyticsAppId": "bench-app", "analyticsApiKey": "$events_key", "apiKey": "$key", "appToken": "$token",
 "offerwallAppHash": "x", "savePassphrase": "x", "supportEmail": "x", "legalSiteBase": "x",
 "makerSiteBase": "x", "packageName": "com.prizewheel.bench", "appVersion": "1.0.0",
 "serverTokenSecret": "$(openssl rand -hex 32)", "serverAdminToken": "$admin"}
JSON
export PW_KEY=$key PW_TOKEN=$token PW_EVENTS_KEY=$events_key PW_USER=bench-user

# The game's headers; each script below adds its method and body.
game_headers='wrk.headers["Content-Type"] = "application/json"
wrk.headers["X-Api-Key"] = os.getenv("PW_KEY"); wrk.headers["X-Client-Token"] = os.getenv("PW_TOKEN")
wrk.headers["X-User-Id"] = os.getenv("PW_USER")'
printf '%s\n%s\n' "$game_headers" 'wrk.method = "POST"; wrk.body = "{}"' >"$work/impression.lua"
printf '%s\n' "$game_headers" >"$work/balance.lua"
printf '%s\n%s\n' "$game_headers" \
  'wrk.method = "POST"; wrk.body = [[{"reason":"transfer","value":{"amount":1,"currency":"vouchers"}}]]' >"$work/transfer.lua"
cat >"$work/events.lua" <<'LUA'
-- 400 events with ids new in every request, as the game's flush sends them.
local threads = 0
function setup(thread) threads = threads + 1; thread:set("tid", threads .. "-" .. os.time()) end
local n = 0
request = function()
  n = n + 1
  local parts = {}
  for i = 1, 400 do
    parts[i] = '{"event_version":"1.0.0","event_id":"' .. tid .. "-" .. n .. "-" .. i ..
      '","event_type":"monetization","event_name":"wallet.refresh.system","event_timestamp":1767000000,' ..
      '"app_version":"1.0.0","event_data":{"user_id":"bench-user","session_id":"s","wallet_amount":5,"sink":0,"source":0}}'
  end
  return wrk.format("POST", nil, {["Content-Type"] = "application/json", ["Authorization"] = os.getenv("PW_EVENTS_KEY")},
    '{"events":[' .. table.concat(parts, ",") .. ']}')
end
LUA

# Starts a server pinned to its core; its address lands in $started. Not run in a command
# substitution, so the process is this script's child and the exit trap stops it.
start() {  # name, command...
  local name=$1; shift
  taskset -c "$server_core" "$@" >"$work/$name.out" 2>"$work/$name.err" &
  pids+=($!)
  for _ in $(seq 100); do
    [ -s "$work/$name.out" ] && break
    sleep 0.1
  done
  started=$(head -n 1 "$work/$name.out")
  [ -n "$started" ] || { echo "server_bench: $name did not start" >&2; cat "$work/$name.err" >&2; exit 1; }
}

prepare() {  # url: the bench user, with a vault deep enough for every transfer
  local url=$1
  curl -sf -X POST -H "X-App-Id: com.prizewheel.bench" -H "X-User-Uuid: $PW_USER" -d '{}' "$url/auth/v1/create" >/dev/null
  curl -sf -X POST -H "Authorization: Bearer $admin" -d '{"amount":1000000000}' "$url/admin/v1/users/$PW_USER/playtime" >/dev/null
  local h=(-H "X-Api-Key: $PW_KEY" -H "X-Client-Token: $PW_TOKEN" -H "X-User-Id: $PW_USER")
  curl -sf "${h[@]}" "$url/wallet/v1/aggregate/last-seen/adjoePlaytime?originalValue=true&acknowledge=true" >/dev/null
  curl -sf "${h[@]}" "$url/wallet/v1/aggregate/last-seen/acknowledge/adjoePlaytime" >/dev/null
}

# One wrk run: "rps p50_ms p99_ms".
measure() {  # url, script, path
  local out
  out=$(taskset -c "$client_cores" wrk -t2 -c8 -d"${secs}s" --latency -s "$work/$2.lua" "$1$3")
  if echo "$out" | grep -q 'Non-2xx'; then
    echo "server_bench: non-2xx answers from $1$3" >&2
    echo "$out" >&2
    exit 1
  fi
  local rps p50 p99
  rps=$(echo "$out" | awk '/Requests\/sec/ {print $2}')
  p50=$(echo "$out" | awk '$1 == "50%" {print $2}')
  p99=$(echo "$out" | awk '$1 == "99%" {print $2}')
  echo "$rps $(to_ms "$p50") $(to_ms "$p99")"
}
to_ms() {
  awk -v v="$1" 'BEGIN { n = v + 0; if (v ~ /us$/) n /= 1000; else if (v ~ /ms$/) n += 0; else if (v ~ /s$/) n *= 1000; printf "%.3f", n }'
}
median3() { sort -g | sed -n 2p; }

start peer build/release/server/bench/prizewheel-server-peer 8
peer_url=$started
start sqlite build/release/server/prizewheel-server --settings "$work/settings.json" \
  --db "${PW_BENCH_DB_DIR:-$work}/pw-bench-$$.db" --port 0 --threads 8 --access-log "$work/sqlite.access.log"
sqlite_url=$started
start postgresql build/release/server/prizewheel-server --settings "$work/settings.json" \
  --db "$PW_TEST_PG_URL" --port 0 --threads 8 --access-log "$work/pg.access.log"
pg_url=$started
prepare "$sqlite_url"
prepare "$pg_url"

events_path=/live/applications/bench-app/events
echo "| request | store | requests/s | p50 ms | p99 ms | × store-less time per request |"
echo "|---|---|---:|---:|---:|---:|"
for row in "impression credit:impression:/reward/v1/impression" "balance read:balance:/wallet/v1/vault/balance" \
           "vault transfer:transfer:/wallet/v1/vault/transfer" "400-event batch:events:$events_path"; do
  IFS=: read -r label script path <<<"$row"
  peer_rps=
  for target in peer sqlite postgresql; do
    url_var=${target}_url; [ "$target" = postgresql ] && url_var=pg_url
    runs=()
    for _ in 1 2 3; do runs+=("$(measure "${!url_var}" "$script" "$path")"); done
    rps=$(printf '%s\n' "${runs[@]}" | awk '{print $1}' | median3)
    p50=$(printf '%s\n' "${runs[@]}" | awk '{print $2}' | median3)
    p99=$(printf '%s\n' "${runs[@]}" | awk '{print $3}' | median3)
    [ "$target" = peer ] && peer_rps=$rps
    ratio=$(awk -v p="$peer_rps" -v r="$rps" 'BEGIN { printf "%.2f", p / r }')
    name=$target; [ "$target" = peer ] && name="none (cpp-httplib peer)"
    echo "| $label | $name | $rps | $p50 | $p99 | $ratio |"
  done
done

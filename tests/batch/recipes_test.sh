#!/usr/bin/env bash
# The batch recipes of docs/batch.md, run as written on a small case: Dask on a LocalCluster
# (scripts/batch-dask) and GNU parallel with --sshlogin (the local machine, ":"), each giving the
# same lines as one quorlen-dump -r over the same folder. Skips (77) what is not installed; no
# network but loopback.
#
# usage: recipes_test.sh QUORLEN_DUMP SOURCE_DIR
set -euo pipefail
dump="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")" source="$(cd "$2" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A case: messages in three levels, an mbox, a Maildir.
case_dir="$work/case"
for level in a a/b a/b/c; do
    mkdir -p "$case_dir/$level"
    cp "$source"/examples/*.eml "$case_dir/$level/"
done
cp "$source/tests/data/mailbox/mboxrd.mbox" "$case_dir/a/b/Inbox"
mkdir -p "$case_dir/Mail/cur" "$case_dir/Mail/new" "$case_dir/Mail/tmp"
cp "$source/examples/welcome.eml" "$case_dir/Mail/cur/1.x:2,S"
cp "$source/examples/uuencoded.eml" "$case_dir/Mail/new/2.y"

"$dump" --json -j 1 -r "$case_dir" | sort >"$work/one.jsonl"
expected=$(wc -l <"$work/one.jsonl")
[[ "$expected" -ge 10 ]] || fail "the single run gave $expected lines"
ran=0

if /usr/bin/python3 -c 'import dask.distributed' 2>/dev/null; then
    timeout 180 /usr/bin/python3 "$source/scripts/batch-dask" --workers 2 --shard-size 4 \
        --dump "$dump" "$work/dask" "$case_dir" >"$work/dask.log" 2>&1 ||
        { cat "$work/dask.log" >&2; fail "batch-dask failed"; }
    cat "$work"/dask/shard-*.jsonl | sort >"$work/dask.jsonl"
    cmp -s "$work/one.jsonl" "$work/dask.jsonl" ||
        fail "Dask shards gave $(wc -l <"$work/dask.jsonl") lines, one run $expected"
    echo "Dask LocalCluster: $expected lines in $(ls "$work"/dask | wc -l) shards"
    ran=1
fi

if command -v parallel >/dev/null; then
    # As docs/batch.md gives it for hosts that see the same files; ":" is this machine.
    (cd "$case_dir" && find . -type f ! -path '*/tmp/*' ! -name '.*' -print0 | sort -z |
        timeout 120 parallel -0 --will-cite --sshlogin : -X -N 4 --halt soon,fail=1 \
            "$dump" --json -j 1 -- {}) | sort >"$work/parallel.jsonl"
    # The paths differ (relative here): compare the messages, not the names.
    strip() { python3 -c 'import json,sys
for l in sys.stdin:
    o = json.loads(l); o.pop("file"); o["source"].pop("path"); print(json.dumps(o, sort_keys=True))' | sort; }
    [[ "$(strip <"$work/parallel.jsonl")" == "$(strip <"$work/one.jsonl")" ]] ||
        fail "GNU parallel gave $(wc -l <"$work/parallel.jsonl") lines, one run $expected"
    echo "GNU parallel --sshlogin :: $expected lines"
    ran=1
fi
[[ "$ran" == 1 ]] || { echo "neither python3-distributed nor parallel is installed"; exit 77; }

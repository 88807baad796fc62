#!/usr/bin/env bash
# The batch against the harness's GMime batch program: one process each over the shared corpus
# (hyperfine, interleaved), quorlen-dump --json on its default threads and on one, and
# quorlen-dump --json over generated mboxes of 10 000 and 100 000 messages (linear in the
# count). Prints a Markdown section for bench/RESULTS.md.
#
# usage: bench/batch.sh QUORLEN_DUMP [CORPUS]
set -euo pipefail
dump="$1" corpus="${2:-$(dirname "$0")/../../shared/corpus}"
here="$(cd "$(dirname "$0")" && pwd)"
peers="$here/../../shared/bench-peers/peers"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
gmime="$work/gmime_batch"
cc -O2 "$peers/gmime_batch.c" $(pkg-config --cflags --libs gmime-3.0) -o "$gmime"
find "$corpus" -name '*.eml' -size -4M | sort >"$work/list"
files=$(wc -l <"$work/list")
list=$(tr '\n' ' ' <"$work/list")
export QBENCH_PEER_OUT=
hyperfine -N -i -w 1 -r "${QBENCH_RUNS:-10}" --export-json "$work/corpus.json" \
    -n "gmime_batch -v" "$gmime -v $list" \
    -n "quorlen-dump --json" "$dump --json $list" \
    -n "quorlen-dump --json -j 1" "$dump --json -j 1 $list" >/dev/null 2>&1

/usr/bin/python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
def message(n):
    body = "".join("A line of the body that a reader would see, line %d.\n" % i for i in range(20))
    return ("From: sender%d@example.org\nTo: case@example.org\nSubject: message %d\n"
            "Date: Fri, 01 Jan 2027 10:00:00 +0000\nMessage-ID: <%d@example.org>\n\n%s"
            ">From here on the line was quoted by the writer\n" % (n % 97, n, n, body))
for count in (10000, 100000):
    with open("%s/box-%d.mbox" % (work, count), "w") as out:
        for n in range(count):
            out.write(("\n" if n else "") + "From sender@example.org Fri Jan  1 10:00:00 2027\n")
            out.write(message(n))
PY
hyperfine -N -i -w 1 -r 3 --export-json "$work/mbox.json" \
    -n "10 000 messages" "$dump --json $work/box-10000.mbox" \
    -n "100 000 messages" "$dump --json $work/box-100000.mbox" >/dev/null 2>&1

# The default thread count: one a processor, at most eight (user and sys are means).
threads=$(( $(nproc) < 8 ? $(nproc) : 8 ))
python3 - "$work" "$files" "$threads" <<'PY'
import json, sys
work, files, threads_default = sys.argv[1], int(sys.argv[2]), sys.argv[3]
corpus = json.load(open(work + "/corpus.json"))["results"]
mbox = json.load(open(work + "/mbox.json"))["results"]
g = corpus[0]["median"]
print("| program, one process over %d corpus files | threads | median wall | user | sys | files/s | time against GMime |" % files)
print("|---|---|---|---|---|---|---|")
for r in corpus:
    m = r["median"]
    threads = "1" if "-j 1" in r["command"] or "gmime" in r["command"] else threads_default
    print("| `%s` | %s | %.1f ms | %.1f ms | %.1f ms | %.0f | %.2f |" % (
        r["command"], threads, m * 1e3, r["user"] * 1e3, r["system"] * 1e3, files / m, m / g))
print()
print("| `quorlen-dump --json` over a generated mbox | median | messages/s |")
print("|---|---|---|")
for r, n in zip(mbox, (10000, 100000)):
    print("| %s | %.2f s | %.0f |" % (r["command"], r["median"], n / r["median"]))
PY

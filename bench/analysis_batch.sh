#!/usr/bin/env bash
# The analysis against the JSON form over the shared corpus's .eml files under 4 MB: one
# process for all of them (hyperfine, both forms in one run, the load average before and
# after), then one process per file, one after another (the total of each form, run in turn
# twice). Prints a Markdown section for bench/RESULTS.md.
#
# usage: bench/analysis_batch.sh QUORLEN_DUMP [CORPUS]
set -euo pipefail
dump="$1" corpus="${2:-$(dirname "$0")/../../shared/corpus}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
find "$corpus" -name '*.eml' -size -4M | sort >"$work/list"
files=$(wc -l <"$work/list")
list=$(tr '\n' ' ' <"$work/list")
before=$(cut -d' ' -f1-3 /proc/loadavg)
hyperfine -N -w 3 -r "${QBENCH_RUNS:-30}" --export-json "$work/batch.json" \
    -n "quorlen-dump --json" "$dump --json $list" \
    -n "quorlen-dump --analysis" "$dump --analysis $list" >/dev/null 2>&1
after=$(cut -d' ' -f1-3 /proc/loadavg)

each() {
    local start end
    start=$(date +%s%N)
    while read -r file; do "$dump" "$1" "$file" >/dev/null 2>&1 || true; done <"$work/list"
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
perfile=""
for round in 1 2; do
    perfile="$perfile $(each --json) $(each --analysis)"
done

/usr/bin/python3 - "$work/batch.json" "$files" "$before" "$after" $perfile <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["results"]
files, before, after = sys.argv[2], sys.argv[3], sys.argv[4]
each = [int(x) for x in sys.argv[5:]]
print(f"`quorlen-dump` over {files} files, one process, default threads, hyperfine "
      f"(load average {before} before, {after} after):\n")
print("| form | mean | median | min | user | sys |")
print("|---|---|---|---|---|---|")
for r in runs:
    ms = lambda v: "%.1f ms" % (v * 1000)
    print(f"| `{r['command']}` | {ms(r['mean'])} | {ms(r['median'])} | {ms(r['min'])} | "
          f"{ms(r['user'])} | {ms(r['system'])} |")
json_mean, analysis_mean = runs[0]["mean"], runs[1]["mean"]
print(f"\n`--analysis` / `--json`: {analysis_mean / json_mean:.2f} (means), "
      f"{runs[1]['median'] / runs[0]['median']:.2f} (medians).\n")
print(f"One process per file, one after another, total: `--json` {each[0]} and {each[2]} ms, "
      f"`--analysis` {each[1]} and {each[3]} ms "
      f"({(each[1] + each[3]) / (each[0] + each[2]):.2f}).")
PY

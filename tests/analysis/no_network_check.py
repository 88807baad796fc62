#!/usr/bin/env python3
"""The analysis of every corpus message completes with no network: each batch runs in a network
namespace without interfaces when the system lets us make one, and under strace, which must see
no socket() or connect() call at all. Each analysis must follow the documented schema.
usage: no_network_check.py QUORLEN_DUMP SCHEMA FOLDER..."""
import json, os, shutil, subprocess, sys

dump, schema_path, folders = sys.argv[1], sys.argv[2], sys.argv[3:]
try:
    import jsonschema
    validator = jsonschema.Draft202012Validator(json.load(open(schema_path)))
except ImportError:
    validator = None
files = []
for folder in folders:
    for root, _, names in os.walk(folder):
        files += [os.path.join(root, n) for n in sorted(names) if n.endswith(".eml")]
if not files:
    print("no messages in", folders)
    sys.exit(77)

prefix = []
for candidate in (["unshare", "-n"], ["unshare", "-rn"]):
    if shutil.which("unshare") and subprocess.run(candidate + ["true"], capture_output=True).returncode == 0:
        prefix = candidate
        break
strace = shutil.which("strace")
# LeakSanitizer cannot run under ptrace, so a sanitizer build is watched for leaks by the other
# corpus runs, not this one.
environment = dict(os.environ)
if strace:
    environment["ASAN_OPTIONS"] = environment.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
problems = []
lines = 0
for start in range(0, len(files), 100):
    batch = files[start:start + 100]
    log = f"/tmp/quorlen-no-network-{os.getpid()}.log"
    command = prefix + ([strace, "-f", "-qq", "-e", "trace=socket,connect", "-o", log] if strace else [])
    run = subprocess.run(command + [dump, "--analysis"] + batch, capture_output=True, timeout=600,
                         env=environment)
    stderr = run.stderr.decode(errors="replace")
    if ("ERROR:" in stderr and "Sanitizer" in stderr) or "runtime error:" in stderr:
        problems.append(f"sanitizer report on the batch from {batch[0]}: {stderr[:500]}")
    if run.returncode not in (0, 1):
        problems.append(f"exit {run.returncode} on the batch from {batch[0]}: {run.stderr[-300:]!r}")
    for line in run.stdout.splitlines():
        analysis = json.loads(line)
        lines += 1
        if analysis.get("schema") != "quorlen-analysis/1":
            problems.append(f"{analysis.get('name')}: schema {analysis.get('schema')}")
        if validator is not None:
            for error in list(validator.iter_errors(analysis))[:3]:
                problems.append(f"{analysis.get('name')}: {'/'.join(map(str, error.path))}: {error.message[:200]}")
    if strace and os.path.exists(log):
        calls = [l for l in open(log, errors="replace") if "socket(" in l or "connect(" in l]
        problems += [f"network call: {c.strip()}" for c in calls[:5]]
        os.unlink(log)
print(f"{len(files)} messages, {lines} analyses, namespace {'yes' if prefix else 'no'}, "
      f"strace {'yes' if strace else 'no'}, schema {'checked' if validator else 'not checked'}, "
      f"{len(problems)} problems")
for problem in problems[:20]:
    print(problem)
sys.exit(1 if problems else 0)

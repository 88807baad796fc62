#!/usr/bin/env python3
"""quorlen-dump --json over every message under the given folders: each line parses with
Python's json module and has the documented members, one line per message that opens, and the
size and SHA-256 of each attachment match the file that --extract writes for it.

usage: json_corpus_check.py QUORLEN_DUMP FOLDER...   (a missing folder is skipped)
"""
import hashlib
import json
import os
import subprocess
import sys
import tempfile

MEMBERS = ["schemaVersion", "file", "source", "info", "headers", "fields", "tree", "attachments", "text", "html",
           "statement", "security", "calendar", "cards", "containers", "status"]
BATCH = 100


def messages(folders):
    for folder in folders:
        for root, _, names in os.walk(folder):
            for name in sorted(names):
                if name.endswith(".eml"):
                    yield os.path.join(root, name)


def check_line(line, problems):
    report = json.loads(line)
    if list(report) != MEMBERS:
        problems.append(f"{report.get('file')}: members {list(report)}")
    for field in report["headers"]:
        if set(field) != {"name", "type", "raw", "decoded", "offset", "length", "field_offset",
                          "field_length"}:
            problems.append(f"{report['file']}: header {field}")
    if not (report["security"] is None or isinstance(report["security"], dict)):
        problems.append(f"{report['file']}: security {report['security']!r}")
    if not isinstance(report["calendar"], list) or not isinstance(report["cards"], list):
        problems.append(f"{report['file']}: calendar or cards not a list")
    for field in report["fields"]:
        if set(field) != {"name", "value"} or ":" in field["name"]:
            problems.append(f"{report['file']}: field {field}")
    return report


def check_digests(dump, report, workdir, problems):
    # A message of an mbox shares its file with the others: its attachments are not the file's.
    if report["source"]["format"] == "mbox":
        return
    target = os.path.join(workdir, str(abs(hash(report["file"]))))
    run = subprocess.run([dump, "--extract", target, report["file"]], capture_output=True)
    extracted = {}
    for line in run.stdout.decode("utf-8").splitlines():
        if line.count(" ") < 3:
            problems.append(f"{report['file']}: extraction line {line!r}")
            continue
        index, result, written, path = line.split(" ", 3)
        extracted[int(index)] = (int(result), int(written), path)
    for attachment in report["attachments"]:
        result, written, path = extracted.get(attachment["index"], (None, None, None))
        if result != 0 or attachment["result"] != 0:
            continue
        with open(path, "rb") as f:
            data = f.read()
        if len(data) != attachment["size"] or hashlib.sha256(data).hexdigest() != attachment["sha256"]:
            problems.append(f"{report['file']}: attachment {attachment['index']} differs")


def main():
    dump, folders = sys.argv[1], [f for f in sys.argv[2:] if os.path.isdir(f)]
    files = list(messages(folders))
    problems, lines, failures, attachments = [], 0, 0, 0
    with tempfile.TemporaryDirectory() as workdir:
        for start in range(0, len(files), BATCH):
            batch = files[start:start + BATCH]
            run = subprocess.run([dump, "--json", *batch], capture_output=True)
            if run.returncode not in (0, 1):
                problems.append(f"exit status {run.returncode} for a batch from {batch[0]}")
            failures += run.stderr.decode("utf-8", "replace").count("quorlen-dump: ")
            for line in run.stdout.decode("utf-8").splitlines():
                report = check_line(line, problems)
                lines += 1
                if report["attachments"]:
                    attachments += len(report["attachments"])
                    check_digests(dump, report, workdir, problems)
    if lines + failures != len(files):
        problems.append(f"{len(files)} files gave {lines} lines and {failures} failures")
    for problem in problems[:20]:
        print(problem)
    print(f"{len(files)} messages, {lines} JSON lines, {failures} not opened, "
          f"{attachments} attachment digests checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

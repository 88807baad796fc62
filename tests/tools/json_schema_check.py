#!/usr/bin/env python3
"""Checks every line quorlen-dump --json writes against docs/quorlen-dump.schema.json: each
message of the corpus and of the fixture folders, and the mailboxes of the fixtures (mbox and
Maildir lines carry their own source members).

usage: json_schema_check.py DUMP SCHEMA FOLDER...   (exit 77: jsonschema is not installed)"""
import json
import os
import subprocess
import sys

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is not installed: the schema is not checked")
    sys.exit(77)

BATCH = 100


def message_files(folders):
    for folder in folders:
        for root, _, names in os.walk(folder):
            for name in sorted(names):
                if name.endswith((".eml", ".mbox")):
                    yield os.path.join(root, name)


def main():
    dump, schema_path, folders = sys.argv[1], sys.argv[2], sys.argv[3:]
    schema = json.load(open(schema_path, encoding="utf-8"))
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    files = list(message_files(f for f in folders if os.path.isdir(f)))
    lines = 0
    problems = []
    for start in range(0, len(files), BATCH):
        run = subprocess.run([dump, "--json", *files[start:start + BATCH]], capture_output=True)
        for line in run.stdout.splitlines():
            lines += 1
            report = json.loads(line)
            for error in validator.iter_errors(report):
                path = "/".join(str(p) for p in error.absolute_path)
                problems.append(f"{report.get('file')}: {path}: {error.message[:200]}")
    for problem in problems[:20]:
        print(problem)
    print(f"{len(files)} files, {lines} JSON lines, {len(problems)} schema problems")
    return 1 if problems or lines == 0 else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Reads a composed message with Python's email package and compares what it finds with the
expectations the test wrote beside it.

usage: read_composed.py MESSAGE EXPECTATIONS

EXPECTATIONS is JSON: "text" and "html" (hex of the body bytes, or null for none), "text_charset"
(or null), "name_charset" (the charset the names are given in) and "files", a list of
{"name": hex, "bytes": hex} in message order. A quoted-printable line that ends in a blank, which a
decoder must strip (RFC 2045 section 6.7), counts as a difference too. Prints each difference;
exit status 1 if any.
"""
import email
import email.policy
import json
import sys


def read(path):
    with open(path, "rb") as handle:
        message = email.message_from_bytes(handle.read(), policy=email.policy.default)
    found = {"text": None, "html": None, "text_charset": None, "files": [], "blank_ends": []}
    for part in message.walk():
        if part.is_multipart():
            continue
        if part.get("Content-Transfer-Encoding", "").lower() == "quoted-printable":
            lines = part.get_payload(decode=False).splitlines()
            if any(line.endswith((" ", "\t")) for line in lines):
                found["blank_ends"].append(part.get_filename() or part.get_content_type())
        payload = part.get_payload(decode=True) or b""
        name = part.get_filename()
        if name is not None:
            found["files"].append((name, payload))
        elif part.get_content_type() == "text/plain" and found["text"] is None:
            found["text"] = payload
            found["text_charset"] = part.get_content_charset()
        elif part.get_content_type() == "text/html" and found["html"] is None:
            found["html"] = payload
    return found


def differences(found, expected):
    def hexed(value):
        return None if value is None else bytes.fromhex(value)

    for part in found["blank_ends"]:
        yield f"a quoted-printable line of {part} ends in a blank"
    for key in ("text", "html"):
        if found[key] != hexed(expected[key]):
            yield f"{key}: found {found[key]!r}, expected {hexed(expected[key])!r}"
    charset = expected.get("text_charset")
    if charset is not None and (found["text_charset"] or "").lower() != charset.lower():
        yield f"text charset: found {found['text_charset']!r}, expected {charset!r}"
    files = [(bytes.fromhex(f["name"]).decode(expected["name_charset"]), bytes.fromhex(f["bytes"]))
             for f in expected["files"]]
    if [name for name, _ in found["files"]] != [name for name, _ in files]:
        yield f"names: found {[n for n, _ in found['files']]!r}, expected {[n for n, _ in files]!r}"
    for (name, data), (_, wanted) in zip(found["files"], files):
        if data != wanted:
            yield f"bytes of {name!r}: found {len(data)} bytes, expected {len(wanted)}"


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(sys.argv[2], encoding="utf-8") as handle:
        expected = json.load(handle)
    problems = list(differences(read(sys.argv[1]), expected))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

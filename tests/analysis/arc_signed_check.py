#!/usr/bin/python3
"""Seals messages with ARC sets made with fresh keys (Debian's python3-dkim and python3-authres,
here only) and checks what `quorlen-dump --analysis` says of the chain: every seal and message
signature verified with the keys, "not verified: no key" without them, a body or sealed field
changed, cv=fail, a missing instance. Then DKIM x= and t= against the message's own time.
usage: arc_signed_check.py QUORLEN_DUMP"""
import base64, json, os, subprocess, sys, tempfile

try:
    import dkim
    import authres  # noqa: F401 (dkim.arc_sign needs it)
except ImportError:
    print("python3-dkim or python3-authres is not installed")
    sys.exit(77)

dump = sys.argv[1]
work = tempfile.mkdtemp()
failures = []
HOP_TIME = 1798797604  # 2027-01-01T10:00:04Z, the newest Received hop below

BODY = b"Hello  there,\t \r\n\r\nthe report is attached.\r\n"
MESSAGE = (b"Authentication-Results: mx.example.net; spf=pass smtp.mailfrom=example.org\r\n"
           b"Received: from out.example.org (out.example.org [203.0.113.5]) by mx.example.net"
           b" with ESMTPS id a1; Fri, 01 Jan 2027 10:00:04 +0000\r\n"
           b"From: Ann <ann@example.org>\r\nTo: list@example.com\r\nSubject: report\r\n"
           b"Date: Fri, 01 Jan 2027 10:00:00 +0000\r\n\r\n" + BODY)
SIGNED = [b"from", b"to", b"subject", b"date"]


def rsa_key(name):
    pem = os.path.join(work, name + ".pem")
    subprocess.run(["openssl", "genrsa", "-out", pem, "2048"], check=True, capture_output=True)
    der = subprocess.run(["openssl", "rsa", "-in", pem, "-pubout", "-outform", "DER"], check=True,
                         capture_output=True).stdout
    record = os.path.join(work, name + ".txt")
    open(record, "w").write("v=DKIM1; k=rsa; p=" + base64.b64encode(der).decode())
    return open(pem, "rb").read(), record


def analyse(name, data, keys=()):
    path = os.path.join(work, name + ".eml")
    open(path, "wb").write(data)
    args = [dump, "--analysis"]
    for key_name, record in keys:
        args += ["--dkim-key", f"{key_name}={record}"]
    out = subprocess.run(args + [path], capture_output=True, check=True).stdout
    return json.loads(out.splitlines()[0])


def seal(message, key, domain, server, timestamp=HOP_TIME):
    return b"".join(dkim.arc_sign(message, b"arc", domain, key, server, include_headers=SIGNED,
                                  timestamp=timestamp)) + message


first_key, first_record = rsa_key("first")
second_key, second_record = rsa_key("second")
KEYS = [("arc._domainkey.example.net", first_record), ("arc._domainkey.example.com", second_record)]

once = seal(MESSAGE, first_key, b"example.net", b"mx.example.net")
# The list server: its own results (the chain passed) and the second set on top.
relayed = (b"Authentication-Results: relay.example.com; arc=pass\r\n"
           b"Received: from mx.example.net (mx.example.net [198.51.100.7]) by relay.example.com"
           b" with ESMTPS id b2; Fri, 01 Jan 2027 10:00:09 +0000\r\n" + once)
twice = seal(relayed, second_key, b"example.com", b"relay.example.com", HOP_TIME + 5)


def expect(name, analysis, chain, seals=None, signatures=None, body_hashes=None, rule=None):
    arc = analysis.get("arc") or {}
    sets = arc.get("sets") or []
    got = {"chain": arc.get("chain")}
    wanted = {"chain": chain}
    if seals is not None:
        got["seals"] = [(s.get("seal_signature") or {}).get("signature") for s in sets]
        wanted["seals"] = seals
    if signatures is not None:
        got["signatures"] = [(s.get("message_signature") or {}).get("signature") for s in sets]
        wanted["signatures"] = signatures
    if body_hashes is not None:
        got["body_hashes"] = [(s.get("message_signature") or {}).get("body_hash") for s in sets]
        wanted["body_hashes"] = body_hashes
    if got != wanted:
        failures.append(f"{name}: got {got}, expected {wanted}: {arc.get('detail')!r}")
    if rule and not any(w["rule"] == rule for w in analysis["warnings"]):
        failures.append(f"{name}: no {rule} warning")


expect("one set, no key", analyse("once", once), "not verified: no key", ["no key"], ["no key"],
       ["match"])
expect("one set", analyse("once-k", once, KEYS), "pass", ["pass"], ["pass"])
expect("two sets", analyse("twice", twice, KEYS), "pass", ["pass", "pass"], ["pass", "pass"])
expect("two sets, one key", analyse("twice-1", twice, KEYS[:1]), "not verified: no key",
       ["pass", "no key"], ["pass", "no key"])
# Keys that do not serve (of another type): nothing is missing, yet nothing verified.
wrong = os.path.join(work, "wrong.txt")
open(wrong, "w").write("v=DKIM1; k=ed25519; p=" + base64.b64encode(bytes(32)).decode())
expect("keys of another type", analyse("wrong", once, [("arc._domainkey.example.net", wrong)]),
       "not verified", ["key error"], ["key error"])
# One body byte: the newest message signature's body hash no longer matches.
expect("body changed", analyse("body", twice.replace(b"the report", b"the Report"), KEYS), "fail",
       body_hashes=["mismatch", "mismatch"], rule="arc-chain-fail")
# The first set's results rewritten: both seals sign them.
forged = twice.replace(b"i=1; mx.example.net; spf=pass", b"i=1; mx.example.net; spf=fail")
expect("sealed field changed", analyse("forged", forged, KEYS), "fail", ["fail", "fail"])
# The list server found the chain broken and says so.
broken = seal(b"Authentication-Results: relay.example.com; arc=fail\r\n" + once, second_key,
              b"example.com", b"relay.example.com", HOP_TIME + 5)
analysis = analyse("cv-fail", broken, KEYS)
expect("cv=fail", analysis, "fail")
if "cv=fail" not in analysis["arc"]["detail"]:
    failures.append(f"cv=fail: detail {analysis['arc']['detail']!r}")
# The first set taken away: instance 1 is missing.
gap = b"".join(line + b"\r\n" for line in
               twice.split(b"\r\n\r\n")[0].replace(b"\r\n ", b" ").split(b"\r\n")
               if not (line.startswith(b"ARC-") and b"i=1;" in line)) + b"\r\n" + BODY
analysis = analyse("gap", gap, KEYS)
expect("gap", analysis, "fail")
if "instance 1 is missing" not in analysis["arc"]["structure"]:
    failures.append(f"gap: structure {analysis['arc']['structure']!r}")
# A first set that claims a chain before it (cv=pass at i=1).
expect("cv=pass at i=1", analyse("first-pass", once.replace(b"cv=none", b"cv=pass"), KEYS), "fail")
# Stored with bare LF line ends.
expect("lf-only", analyse("lf", twice.replace(b"\r\n", b"\n"), KEYS), "pass", ["pass", "pass"])


# DKIM x= and t=, judged against the newest Received hop's time or else the Date.
class Stamped(dkim.DKIM):
    """Signs with the t= and x= given."""

    def __init__(self, message, signed_at, expires):
        super().__init__(message)
        self.stamps = (signed_at, expires)

    def gen_header(self, fields, *rest):
        signed_at, expires = self.stamps
        fields = [(b"t", str(signed_at).encode()) if k == b"t" else (k, v) for k, v in fields]
        if expires is not None:
            fields.insert(len(fields) - 1, (b"x", str(expires).encode()))
        return super().gen_header(fields, *rest)


def stamped(message, signed_at, expires):
    signer = Stamped(message, signed_at, expires)
    return signer.sign(b"arc", b"example.net", first_key, include_headers=SIGNED,
                       canonicalize=(b"relaxed", b"relaxed")) + message


DATE_ONLY = MESSAGE.split(b"\r\n", 2)[2]  # without the Received field
DATE_TIME = HOP_TIME - 4
for name, message, signed_at, expires, signature, expiry, source, future in [
        ("in force", MESSAGE, HOP_TIME - 60, HOP_TIME + 3600, "pass", "in force",
         "newest Received hop", False),
        ("expired", MESSAGE, HOP_TIME - 7200, HOP_TIME - 3600, "expired", "expired",
         "newest Received hop", False),
        ("expired by the Date", DATE_ONLY, DATE_TIME - 7200, DATE_TIME - 1, "expired", "expired",
         "Date", False),
        ("no x=", MESSAGE, HOP_TIME - 60, None, "pass", "no x=", "newest Received hop", False),
        ("signed in the future", MESSAGE, HOP_TIME + 86400, HOP_TIME + 90000, "pass", "in force",
         "newest Received hop", True),
        ("within the clock allowance", MESSAGE, HOP_TIME + 120, None, "pass", "no x=",
         "newest Received hop", False)]:
    dk = (analyse("x-" + name.replace(" ", "-"), stamped(message, signed_at, expires),
                  KEYS[:1]).get("dkim") or [{}])[0]
    got = (dk.get("signature"), dk.get("expiry"), (dk.get("time_reference") or {}).get("source"),
           dk.get("signed_in_future"))
    if got != (signature, expiry, source, future):
        failures.append(f"x= {name}: got {got}, expected {(signature, expiry, source, future)}: "
                        f"{dk.get('detail')!r}")
expired = analyse("x-nokey", stamped(MESSAGE, HOP_TIME - 7200, HOP_TIME - 3600))
dk = expired["dkim"][0]
if dk["signature"] != "expired" or "no key" not in dk["detail"]:
    failures.append(f"x= without a key: {dk['signature']} {dk['detail']!r}")
if not any(w["rule"] == "dkim-expired" for w in expired["warnings"]):
    failures.append("x= without a key: no dkim-expired warning")

for failure in failures:
    print(failure)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)

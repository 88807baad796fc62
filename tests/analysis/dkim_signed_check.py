#!/usr/bin/python3
"""Signs messages with fresh keys (Debian's python3-dkim, here only) and checks what
`quorlen-dump --analysis` says of them: the body hash with each canonicalisation and with l=, a
one-byte change, the signature with and without the key, RSA and Ed25519, a stored LF-only copy.
usage: dkim_signed_check.py QUORLEN_DUMP"""
import base64, json, os, subprocess, sys, tempfile

try:
    import dkim
except ImportError:
    print("python3-dkim is not installed")
    sys.exit(77)

dump = sys.argv[1]
work = tempfile.mkdtemp()
failures = []

MESSAGE = (b"From: Billing <billing@example.org>\r\nTo: you@example.com\r\n"
           b"Subject: Your invoice\r\nDate: Fri, 01 Jan 2027 11:00:00 +0100\r\n"
           b"Message-ID: <inv-1@example.org>\r\nMIME-Version: 1.0\r\n"
           b"Content-Type: text/plain; charset=us-ascii\r\n\r\n"
           b"Dear  customer,\t \r\n\r\nYour invoice is attached.  \r\n\r\n\r\n")


def rsa_key():
    pem = os.path.join(work, "rsa.pem")
    subprocess.run(["openssl", "genrsa", "-out", pem, "2048"], check=True, capture_output=True)
    der = subprocess.run(["openssl", "rsa", "-in", pem, "-pubout", "-outform", "DER"], check=True,
                         capture_output=True).stdout
    pub_pem = subprocess.run(["openssl", "rsa", "-in", pem, "-pubout"], check=True,
                             capture_output=True).stdout
    return open(pem, "rb").read(), "v=DKIM1; k=rsa; p=" + base64.b64encode(der).decode(), pub_pem


def ed25519_key():
    import nacl.signing
    seed = nacl.signing.SigningKey.generate()
    private = base64.b64encode(bytes(seed))
    public = base64.b64encode(bytes(seed.verify_key)).decode()
    return private, "v=DKIM1; k=ed25519; p=" + public


def analyse(name, data, key=None, key_name="sel._domainkey.example.org"):
    path = os.path.join(work, name + ".eml")
    open(path, "wb").write(data)
    args = [dump, "--analysis"]
    if key is not None:
        key_file = os.path.join(work, name + ".key")
        open(key_file, "wb" if isinstance(key, bytes) else "w").write(key)
        args += ["--dkim-key", f"{key_name}={key_file}"]
    out = subprocess.run(args + [path], capture_output=True, check=True).stdout
    return json.loads(out.splitlines()[0])


def expect(name, analysis, body_hash, signature, rule=None):
    dk = (analysis.get("dkim") or [{}])[0]
    got = (dk.get("body_hash"), dk.get("signature"))
    if got != (body_hash, signature):
        failures.append(f"{name}: got {got}, expected {(body_hash, signature)}: {dk.get('detail')}")
    if rule and not any(w["rule"] == rule for w in analysis["warnings"]):
        failures.append(f"{name}: no {rule} warning")


rsa_private, rsa_record, rsa_pem = rsa_key()
for canon in [(b"relaxed", b"relaxed"), (b"simple", b"simple"), (b"relaxed", b"simple"),
              (b"simple", b"relaxed")]:
    label = "-".join(c.decode() for c in canon)
    signed = dkim.sign(MESSAGE, b"sel", b"example.org", rsa_private, canonicalize=canon,
                       include_headers=[b"from", b"to", b"subject", b"date"]) + MESSAGE
    expect(label, analyse(label, signed), "match", "no key")
    expect(label + " with key", analyse(label, signed, rsa_record), "match", "pass")
    # One body byte changed.
    tampered = signed.replace(b"Your invoice is", b"Your invoice Is")
    expect(label + " tampered", analyse(label + "-t", tampered, rsa_record), "mismatch", "fail",
           "dkim-body-hash-mismatch")
    # A signed header changed: the body still matches, the signature does not.
    forged = signed.replace(b"Subject: Your invoice", b"Subject: Your Invoice")
    expect(label + " header", analyse(label + "-h", forged, rsa_record), "match", "fail")

# l=: text added after the signed length keeps the body hash, and is warned of.
signed = dkim.sign(MESSAGE, b"sel", b"example.org", rsa_private, length=True,
                   canonicalize=(b"relaxed", b"relaxed"), include_headers=[b"from", b"subject"])
appended = signed + MESSAGE + b"Pay at https://evil.example/ instead.\r\n"
expect("l=", analyse("length", signed + MESSAGE, rsa_record), "match", "pass")
expect("l= appended", analyse("length-appended", appended, rsa_record), "match", "pass",
       "dkim-body-length")

# The key as a PEM file and as zone-file text in quotes.
signed = dkim.sign(MESSAGE, b"sel", b"example.org", rsa_private,
                   include_headers=[b"from", b"subject"]) + MESSAGE
expect("pem key", analyse("pem", signed, rsa_pem), "match", "pass")
quoted = 'sel._domainkey IN TXT ( "' + rsa_record[:40] + '"\n  "' + rsa_record[40:] + '" )\n'
expect("zone-file key", analyse("zone", signed, quoted), "match", "pass")
expect("other selector", analyse("other", signed, rsa_record, "x._domainkey.example.org"),
       "match", "no key")
# Stored by a Unix tool with bare LF line ends: the signature covered the CR LF form.
expect("lf-only", analyse("lf", signed.replace(b"\r\n", b"\n"), rsa_record), "match", "pass")

try:
    ed_private, ed_record = ed25519_key()
    signed = dkim.sign(MESSAGE, b"sel", b"example.org", ed_private,
                       signature_algorithm=b"ed25519-sha256",
                       canonicalize=(b"relaxed", b"relaxed"),
                       include_headers=[b"from", b"subject"]) + MESSAGE
    expect("ed25519", analyse("ed", signed, ed_record), "match", "pass")
    expect("ed25519 tampered", analyse("ed-t", signed.replace(b"Dear", b"Deer"), ed_record),
           "mismatch", "fail")
    expect("ed25519 with an rsa key", analyse("ed-rsa", signed, rsa_record), "match", "key error")
except ImportError:
    print("python3-nacl is not installed: Ed25519 left out")

for failure in failures:
    print(failure)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)

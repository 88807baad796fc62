#!/usr/bin/env bash
# quorlen-dump on a large message (a text body and a few large base64 attachments, the largest
# about a third of the file): wall time and peak resident memory of
# `--info --tree --text --html --extract DIR`, beside the size of the file and of the largest
# decoded attachment. The message is made in a temporary folder and removed afterwards.
#   bench/large_message.sh [BUILD_DIR] [MEGABYTES]
set -euo pipefail
build="${1:-build/release}"
size="${2:-700}"
tool="$build/tools/quorlen-dump"
[[ -x "$tool" ]] || { echo "build $tool first (cmake --build $build --target quorlen-dump)"; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
largest=$(python3 - "$dir/large.eml" "$size" <<'PY'
import base64, os, sys
path, megabytes = sys.argv[1], int(sys.argv[2])
# Decoded sizes: base64 takes 4/3 and the line ends 2 bytes in 78, so the file comes out near
# the size asked for.
decoded = megabytes * 1024 * 1024 * 3 // 4 * 76 // 78
shares = [decoded * 34 // 100, decoded * 33 // 100, decoded - decoded * 67 // 100]
block = base64.encodebytes(os.urandom(57 * 4096)).replace(b"\n", b"\r\n")
with open(path, "wb") as out:
    out.write(b"From: Bench <bench@example.org>\r\nTo: you@example.org\r\nSubject: large\r\n"
              b"MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
              b"--b\r\nContent-Type: text/plain\r\n\r\nA large message.\r\n")
    for index, share in enumerate(shares):
        out.write(b"--b\r\nContent-Type: application/octet-stream; name=\"part%d.bin\"\r\n"
                  b"Content-Transfer-Encoding: base64\r\n\r\n" % index)
        blocks = share // (57 * 4096)
        for _ in range(blocks):
            out.write(block)
        shares[index] = blocks * 57 * 4096
    out.write(b"--b--\r\n")
print(max(shares))
PY
)
echo "file: $(( $(stat -c %s "$dir/large.eml") / 1048576 )) MiB, largest decoded part: $(( largest / 1048576 )) MiB"
/usr/bin/time -v -o "$dir/time.txt" "$tool" --info --tree --text --html --extract "$dir/out" \
    "$dir/large.eml" >/dev/null
echo "extracted: $(du -cm "$dir"/out/* | tail -1 | cut -f1) MiB in $(ls "$dir/out" | wc -l) files"
awk -F': ' '/Maximum resident/ {printf "peak RSS: %.1f MiB\n", $2 / 1024}
            /Elapsed \(wall/ {print "wall: " $2}' "$dir/time.txt"

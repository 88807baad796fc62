#!/usr/bin/env bash
# The viewer on a large message: open a 50 MB message (a text body and one base64 attachment),
# then switch to the Raw view five times, back to Text between; time and resident memory of each.
#   bench/viewer_raw.sh [BUILD_DIR] [MEGABYTES]
set -euo pipefail
build="${1:-build/release}"
size="${2:-50}"
tool="$build/viewer/qt/quorlen_open_timing"
[[ -x "$tool" ]] || { echo "build $tool first (cmake --build $build --target quorlen_open_timing)"; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
python3 - "$dir/large.eml" "$size" <<'PY'
import base64, os, sys
path, megabytes = sys.argv[1], int(sys.argv[2])
with open(path, "wb") as out:
    out.write(b"From: Bench <bench@example.org>\r\nTo: you@example.org\r\nSubject: large\r\n"
              b"MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
              b"--b\r\nContent-Type: text/plain\r\n\r\nA large message.\r\n--b\r\n"
              b"Content-Type: application/octet-stream; name=\"data.bin\"\r\n"
              b"Content-Transfer-Encoding: base64\r\n\r\n")
    chunk = base64.encodebytes(os.urandom(57 * 1000)).replace(b"\n", b"\r\n")
    while out.tell() < megabytes * 1024 * 1024:
        out.write(chunk)
    out.write(b"--b--\r\n")
PY
echo "file: $(du -m "$dir/large.eml" | cut -f1) MB"
HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" \
    bash -c 'mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR" && exec "$0" "$1" --raw' \
    "$tool" "$dir/large.eml"

#!/usr/bin/env bash
# Installs the build into a fresh prefix and uses it as a stranger would: the example client
# and the first example of docs/library.md built with find_package(Quorlen) and with pkg-config,
# the manual pages read with man, the desktop entry and the AppStream metainfo validated, the
# shell completions in place, and no icon or type definition laid over shared desktop types.
#
# usage: install_test.sh BUILD_DIR SOURCE_DIR CXX [EXTRA_FLAGS]
set -euo pipefail
build="$1" source="$2" cxx="$3" flags="${4:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

# Headers keep their folders under include/quorlen; internal ones stay behind.
[[ -f "$prefix/include/quorlen/message/message.h" ]] || fail "message/message.h not installed"
[[ -f "$prefix/include/quorlen/foundation/utf8.h" ]] || fail "foundation/utf8.h not installed"
if find "$prefix/include" -name '*_internal.h' | grep -q .; then fail "internal headers installed"; fi
# Each public header stands alone: everything it includes was installed with it.
while IFS= read -r header; do
    echo "#include <quorlen/${header#"$prefix/include/quorlen/"}>" >"$work/alone.cpp"
    "$cxx" -std=c++20 -fsyntax-only -I"$prefix/include/quorlen" -I"$prefix/include" "$work/alone.cpp" ||
        fail "$header does not compile on its own"
done < <(find "$prefix/include/quorlen" -name '*.h')

expected="Subject: Welcome to Quorlen ✉
Attachment 0: notes.txt (text/plain, 118 bytes)
Attachment 1: dot.png (image/png, 69 bytes)
Saved ./notes.txt"
message="$source/examples/welcome.eml"
# Runs a client in a folder of its own, which it saves an attachment into.
run_client() {
    rm -rf "$work/run" && mkdir "$work/run"
    (cd "$work/run" && "$1" "$message")
}

# The CMake package.
cmake -S "$source/examples/client" -B "$work/client" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
      -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
      >/dev/null || fail "the client does not configure against the package"
cmake --build "$work/client" >/dev/null || fail "the client does not build against the package"
got="$(run_client "$work/client/subject_and_attachments")"
[[ "$got" == "$expected" ]] || fail "client through find_package printed: $got"

# pkg-config, the file found wherever the prefix is.
libdir="$(dirname "$(find "$prefix" -name quorlen.pc -print -quit)")"
[[ -n "$libdir" ]] || fail "quorlen.pc not installed"
read -r -a pcflags <<<"$(PKG_CONFIG_PATH="$libdir" pkg-config --cflags --libs quorlen)"
# shellcheck disable=SC2086
"$cxx" -std=c++20 $flags "$source/examples/client/subject_and_attachments.cpp" "${pcflags[@]}" \
       -o "$work/pc-client" || fail "the client does not build with pkg-config"
got="$(run_client "$work/pc-client")"
[[ "$got" == "$expected" ]] || fail "client through pkg-config printed: $got"
mkdir "$work/extracted"
"$prefix/bin/quorlen-dump" --extract "$work/extracted" "$message" >/dev/null
cmp -s "$work/run/notes.txt" "$work/extracted/notes.txt" || fail "the client saved other bytes than --extract"

# The first C++ example of docs/library.md: at most 12 lines besides its includes, the body of a
# main(argc, argv), built with pkg-config.
python3 - "$source/docs/library.md" "$work/doc.cpp" <<'PY' || fail "the first example of docs/library.md"
import re, sys
code = re.search(r"```cpp\n(.*?)```", open(sys.argv[1]).read(), re.S).group(1)
lines = [l for l in code.splitlines() if l.strip() and not l.strip().startswith("#include")]
if len(lines) > 12:
    sys.exit("%d lines" % len(lines))
includes = [l for l in code.splitlines() if l.startswith("#include")]
body = [l for l in code.splitlines() if not l.startswith("#include")]
open(sys.argv[2], "w").write("\n".join(includes + ["int main(int argc, char** argv) {"] + body + ["}"]))
PY
# shellcheck disable=SC2086
"$cxx" -std=c++20 $flags "$work/doc.cpp" "${pcflags[@]}" -o "$work/doc-example" ||
    fail "the first example of docs/library.md does not build"
got="$(run_client "$work/doc-example")"
[[ "$got" == *"Welcome to Quorlen ✉"* && "$got" == *notes.txt* && "$got" == *dot.png* ]] ||
    fail "the first example of docs/library.md printed: $got"
[[ -s "$work/run/notes.txt" ]] || fail "the first example of docs/library.md saved nothing"

# The installed quorlen-dump and its manual page.
"$prefix/bin/quorlen-dump" --version | grep -q "^quorlen-dump (Quorlen) " || fail "installed quorlen-dump"
pages=(quorlen-dump)
[[ -x "$prefix/bin/quorlen" ]] && pages+=(quorlen)
for page in "${pages[@]}"; do
    file="$prefix/share/man/man1/$page.1"
    [[ -f "$file" ]] || fail "$page.1 not installed"
    if command -v man >/dev/null && command -v groff >/dev/null; then
        text="$(MANPATH="$prefix/share/man" MANWIDTH=80 man "$page" 2>"$work/man.err")" || fail "man $page"
        [[ "$text" == *"$page"* ]] || fail "man $page shows no page"
        warnings="$(groff -man -Tutf8 -ww -z "$file" 2>&1)"
        [[ -z "$warnings" ]] || fail "man $page warns: $warnings"
    fi
done

# The desktop entry, and nothing laid over types that shared-mime-info defines.
if [[ -x "$prefix/bin/quorlen" ]]; then
    entry="$prefix/share/applications/quorlen.desktop"
    [[ -f "$entry" ]] || fail "desktop entry not installed"
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$entry" || fail "desktop-file-validate"
    fi
    # The file manager hands every selected message to one start, which opens each.
    grep -qx 'Exec=quorlen %F' "$entry" || fail "the desktop entry does not pass every file"
    [[ -f "$prefix/share/icons/hicolor/scalable/apps/quorlen.svg" ]] || fail "application icon"
    for size in 16 22 24 32 48 64 128 256; do
        icon="$prefix/share/icons/hicolor/${size}x${size}/apps/quorlen.png"
        [[ "$(file -b "$icon" 2>/dev/null)" == "PNG image data, $size x $size,"* ]] ||
            fail "no $size px application icon"
    done
    metainfo="$prefix/share/metainfo/org.quorlen.quorlen.metainfo.xml"
    [[ -f "$metainfo" ]] || fail "AppStream metainfo not installed"
    grep -q "<launchable type=\"desktop-id\">quorlen.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not launch the desktop entry"
    if command -v appstreamcli >/dev/null; then
        appstreamcli validate --no-net --pedantic "$metainfo" >"$work/appstream.log" 2>&1 ||
            fail "appstreamcli validate: $(cat "$work/appstream.log")"
        grep -q "Validation was successful\.$" "$work/appstream.log" ||
            fail "appstreamcli validate has remarks: $(cat "$work/appstream.log")"
    fi
fi

# Shell completions, found by the command they complete; bash's completes the options from --help.
for program in quorlen-dump quorlen; do
    [[ -f "$prefix/share/bash-completion/completions/$program" ]] || fail "no bash completion for $program"
    [[ -f "$prefix/share/fish/vendor_completions.d/$program.fish" ]] || fail "no fish completion for $program"
done
[[ -f "$prefix/share/zsh/site-functions/_quorlen-dump" ]] || fail "no zsh completion"
got="$(PATH="$prefix/bin:$PATH" bash -c 'source "$1"; COMP_WORDS=(quorlen-dump --ch); COMP_CWORD=1
       _quorlen_complete quorlen-dump; echo "${COMPREPLY[*]}"' _ "$prefix/share/bash-completion/completions/quorlen-dump")"
[[ "$got" == "--charset" ]] || fail "bash completes --ch as: $got"
if [[ -d "$prefix/share/icons" ]] && find "$prefix/share/icons" -path '*mimetypes*' | grep -q .; then
    fail "an icon for a shared MIME type is installed"
fi
[[ ! -e "$prefix/share/mime" ]] || fail "a MIME type definition is installed"
echo "install test passed"

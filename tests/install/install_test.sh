#!/usr/bin/env bash
# Installs the build into a temporary prefix (with a blank in its path) and checks every
# installed file as the desktop's own tools read it; then builds the Debian package and
# inspects it when the packaging tools are there.
# usage: install_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/install prefix"
export LC_ALL=C.UTF-8
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >/dev/null
viewer=0
[ -x "$build/vl3view" ] && viewer=1

expected=(bin/vl3 share/vl3/fonts.conf share/man/man1/vl3.1.gz share/bash-completion/completions/vl3
          share/doc/vl3/copyright share/doc/vl3/changelog.gz)
if [ $viewer = 1 ]; then
    expected+=(bin/vl3view share/man/man1/vl3view.1.gz share/applications/vl3view.desktop
               share/mime/packages/vl3view.xml share/metainfo/tw.velmar.vl3view.metainfo.xml)
    for icon in apps/vl3view mimetypes/application-x-velmar3-report; do
        expected+=("share/icons/hicolor/scalable/$icon.svg")
        for size in 16 22 24 32 48 64 128 256; do
            expected+=("share/icons/hicolor/${size}x${size}/$icon.png")
        done
    done
fi
for f in "${expected[@]}"; do [ -f "$prefix/$f" ] || fail "not installed: $f"; done
# Nothing else: every installed file is one the package means to ship.
(cd "$prefix" && find . -type f | sed 's|^\./||' | sort) >"$work/installed"
printf '%s\n' "${expected[@]}" | sort >"$work/expected"
if ! diff -u "$work/expected" "$work/installed" >&2; then fail "installed files differ from the list"; fi

# Both programs answer --help and --version from the installed tree.
progs=(vl3)
[ $viewer = 1 ] && progs+=(vl3view)
for p in "${progs[@]}"; do
    [ "$("$prefix/bin/$p" --version)" = "$p $version" ] || fail "$p --version"
    usage=$("$prefix/bin/$p" --help)
    [[ $usage == "usage: $p "* ]] || fail "$p --help"
done

# Manual pages render without a warning, in a plain and in a UTF-8 locale, and name every
# option of the usage.
for p in "${progs[@]}"; do
    page="$prefix/share/man/man1/$p.1.gz"
    LC_ALL=C MANWIDTH=80 man --warnings -l "$page" >/dev/null 2>"$work/$p.err" || fail "man -l $p.1 (C)"
    if [ -s "$work/$p.err" ]; then fail "man -l $p.1 warns in the C locale: $(cat "$work/$p.err")"; fi
    MANWIDTH=80 man --warnings -l "$page" >"$work/$p.txt" 2>"$work/$p.err" || fail "man -l $p.1"
    if [ -s "$work/$p.err" ]; then fail "man -l $p.1 warns: $(cat "$work/$p.err")"; fi
    for option in $("$prefix/bin/$p" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
        grep -q -- "$option" "$work/$p.txt" || fail "$p.1 does not describe $option"
    done
done
for command in info save render find export print printers; do
    grep -q "^       $command" "$work/vl3.txt" || fail "vl3.1 does not describe $command"
done
grep -q "settings.ini" "$work/vl3.txt" || fail "vl3.1 does not name the settings file"

# Completion: commands, export formats (those of the usage), and printer names as
# "vl3 printers" lists them, here from a stand-in.
mkdir -p "$work/bin"
printf '#!/bin/sh\n[ "$1" = printers ] && printf "* office\\n  lab-2\\n"\n' >"$work/bin/vl3"
chmod +x "$work/bin/vl3"
complete_line() {
    PATH="$work/bin:$PATH" bash -c '
        source /usr/share/bash-completion/bash_completion
        source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
        _vl3; printf "%s\n" "${COMPREPLY[@]}"' complete "$prefix/share/bash-completion/completions/vl3" "$@"
}
if [ -f /usr/share/bash-completion/bash_completion ]; then
    [ "$(complete_line vl3 ex)" = export ] || fail "vl3 ex does not complete to export"
    [ "$(complete_line vl3 --quiet print a.VL3 --printer "")" = "$(printf 'office\nlab-2')" ] \
        || fail "printer names: $(complete_line vl3 print a.VL3 --printer "")"
    formats=$("$prefix/bin/vl3" --help | sed -n 's/.*FORMAT: //p' | tr ' ' '\n' | sort)
    [ "$(complete_line vl3 export "" | sort)" = "$formats" ] || fail "export formats differ from the usage"
    # Every option the usage gives a command is offered after that command.
    "$prefix/bin/vl3" --help | awk '
        /^  vl3 [a-z]/ { command = $2 }
        command { while (match($0, /--[a-z][a-z-]*/)) { print command, substr($0, RSTART, RLENGTH); $0 = substr($0, RSTART + RLENGTH) } }' \
        | sort -u >"$work/usage-options"
    [ -s "$work/usage-options" ] || fail "no options found in the usage"
    while read -r command option; do
        offered=$(complete_line vl3 "$command" --)
        grep -qx -- "$option" <<<"$offered" || fail "vl3 $command -- does not offer $option"
    done <"$work/usage-options"
else
    fail "bash-completion is not installed"
fi

if [ $viewer = 1 ]; then
    desktop-file-validate "$prefix/share/applications/vl3view.desktop" || fail "desktop-file-validate"
    appstreamcli validate --no-net "$prefix/share/metainfo/tw.velmar.vl3view.metainfo.xml" >"$work/as.txt" 2>&1 \
        || fail "appstreamcli validate: $(cat "$work/as.txt")"
    # The MIME package builds a type database that knows both spellings of the extension.
    XDG_DATA_DIRS="$prefix/share:/usr/share" update-mime-database "$prefix/share/mime" >"$work/mime.txt" 2>&1 || fail "update-mime-database"
    [ -s "$work/mime.txt" ] && fail "update-mime-database warns: $(cat "$work/mime.txt")"
    [ -f "$prefix/share/mime/application/x-velmar3-report.xml" ] || fail "no type in the MIME database"
    grep -q 'x-velmar3-report:\*\.vl3$' "$prefix/share/mime/globs" || fail "no *.vl3 glob"
    grep -q 'x-velmar3-report:\*\.VL3:cs$' "$prefix/share/mime/globs2" || fail "no *.VL3 glob"
    # Every PNG icon has the size of its folder.
    for png in "$prefix"/share/icons/hicolor/*/*/*.png; do
        size=$(basename "$(dirname "$(dirname "$png")")")
        actual=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$png")
        [ "$actual" = "$size" ] || fail "$png is $actual"
    done
fi

# The Debian package, when the tools to build and read it are there.
if command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
    cpack --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.txt" 2>&1 || { cat "$work/cpack.txt" >&2; fail cpack; }
    deb=$(ls "$work"/deb/vl3_"$version"_*.deb 2>/dev/null | head -1)
    if [ -z "$deb" ]; then
        fail "no vl3_${version}_ARCH.deb"
    else
        dpkg-deb -c "$deb" | awk '{print $6}' | sed -n 's|^\./usr/\(.*[^/]\)$|\1|p' | sort >"$work/deb-files"
        diff -u "$work/expected" "$work/deb-files" >&2 || fail "the package's files differ from the install"
        dpkg-deb -I "$deb" >"$work/control"
        for dep in fonts-arphic-uming fonts-liberation2 libcairo2 libcups2; do
            grep -q "^ Depends:.*$dep" "$work/control" || fail "the package does not depend on $dep"
        done
        if [ $viewer = 1 ]; then grep -q "^ Depends:.*libqt6widgets6" "$work/control" || fail "no Qt dependency"; fi
        if command -v lintian >/dev/null; then
            lintian "$deb" >"$work/lintian.txt" 2>&1 || true
            cat "$work/lintian.txt"
            if grep -q '^E:' "$work/lintian.txt"; then fail "lintian reports errors"; fi
        fi
    fi
fi

[ $failures = 0 ] || exit 1
echo "install test passed"

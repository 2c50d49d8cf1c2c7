#!/usr/bin/env bash
# The Debian package: `cpack -G DEB` from the build tree into a temporary folder, its control
# fields (the libraries found for the program, the platform plugins named beside them), the files
# it holds, the desktop entry and AppStream metadata validated, and the packaged program started
# from the unpacked tree.
#   package.sh <build directory> <source directory> <gui ON|OFF>
set -euo pipefail
build=$(readlink -f "$1")
source_dir=$(readlink -f "$2")
gui=$3

fail() {
    echo "package: FAIL: $*" >&2
    exit 1
}
for tool in cpack dpkg-deb dpkg-shlibdeps file; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (scripts/install-deps.sh installs it)"
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/talvora-package.XXXXXX")
# CPack installs through the build tree's install rules, which write their list of installed
# files there, where a user's own install keeps its list for uninstalling: put it back afterwards.
manifest="$build/install_manifest.txt"
[ -e "$manifest" ] && cp -p "$manifest" "$tmp/manifest.saved"
cleanup() {
    if [ -e "$tmp/manifest.saved" ]; then cp -p "$tmp/manifest.saved" "$manifest"; else rm -f "$manifest"; fi
    rm -rf "$tmp"
}
trap cleanup EXIT

(cd "$build" && cpack -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1) || fail "cpack: $(tail -20 "$tmp/cpack.log")"
debs=("$tmp"/out/talvora_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "no single talvora_*.deb: $(ls "$tmp/out")"
deb=${debs[0]}
field() { dpkg-deb -f "$deb" "$1"; }

[ "$(field Package)" = talvora ] || fail "package name $(field Package)"
[ "$(field Section)" = games ] || fail "section $(field Section)"
[ -n "$(field Version)" ] && [ -n "$(field Maintainer)" ] && [ -n "$(field Description)" ] ||
    fail "version, maintainer or description missing"
depends=", $(field Depends),"
# Found by dpkg-shlibdeps from the program itself, each with its least version.
libraries=(libc6 libstdc++6)
[ "$gui" = ON ] && libraries+=(libqt6core6 libqt6gui6 libqt6widgets6)
for library in "${libraries[@]}"; do
    [[ $depends == *", $library (>= "* ]] || fail "Depends lacks $library: $depends"
done
if [ "$gui" = ON ]; then
    [[ $depends == *", qt6-qpa-plugins,"* ]] || fail "Depends lacks the platform plugins: $depends"
fi

root="$tmp/root"
dpkg-deb -x "$deb" "$root"
[ -x "$root/usr/bin/talvora" ] || fail "no usr/bin/talvora"
for file in "$source_dir"/data/*; do
    cmp -s "$file" "$root/usr/share/talvora/$(basename "$file")" || fail "usr/share/talvora lacks $(basename "$file")"
done
if [ "$gui" = ON ]; then
    entry="$root/usr/share/applications/talvora.desktop"
    [ -f "$entry" ] || fail "no desktop entry"
    desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
    for size in 48 64 128 256; do
        [ -f "$root/usr/share/icons/hicolor/${size}x${size}/apps/talvora.png" ] || fail "no icon of $size pixels"
    done
    metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
    [ ${#metainfo[@]} = 1 ] && [ -f "${metainfo[0]}" ] || fail "no single AppStream metainfo file"
    command -v appstreamcli >/dev/null 2>&1 || fail "appstreamcli is missing (scripts/install-deps.sh installs it)"
    # Warnings fail the validation as errors do; the network is not asked about the URLs.
    appstreamcli validate --no-net "${metainfo[0]}" >"$tmp/validate.log" 2>&1 ||
        fail "appstreamcli rejects the metadata: $(cat "$tmp/validate.log")"
    # The component is named after its file and launches the packaged desktop entry.
    id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "${metainfo[0]}")
    [ "$(basename "${metainfo[0]}")" = "$id.metainfo.xml" ] || fail "metainfo file name does not match its id $id"
    launched=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "${metainfo[0]}")
    [ -f "$root/usr/share/applications/$launched" ] || fail "the metadata launches $launched, not in the package"
fi

# The packaged program, stripped, finds its shipped files beside it and works in its user's
# directory.
home="$tmp/home"
mkdir -p "$home"
(cd "$tmp" && env -u TALVORA_HOME -u XDG_DATA_HOME HOME="$home" "$root/usr/bin/talvora" textmode \
    <<<'quit' >"$tmp/run.log" 2>&1) || fail "the packaged program failed: $(tail -5 "$tmp/run.log")"
[ -f "$home/.local/share/talvora/Talvora.config" ] || fail "the packaged program made no user directory"

echo "package: passed ($(basename "$deb"), $(du -k "$deb" | cut -f1) KiB)"

#!/usr/bin/env bash
# Installs a built tree into a staging folder and makes its Debian package, then reads both as the
# desktop and dpkg would: the freedesktop validators, the files and their kinds, the package's Depends.
# Fails on the first thing missing or invalid.
#   packaging/check_install.sh BUILD-DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:?usage: packaging/check_install.sh BUILD-DIR}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "install check: $*" >&2
    exit 1
}

quietly() { # runs a command, showing what it printed only when it fails
    "$@" >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "failed: $*"; }
}

stage=$work/stage
quietly env DESTDIR="$stage" cmake --install "$build" --prefix /usr

entries=("$stage"/usr/share/applications/*.desktop)
if [ ${#entries[@]} -ne 1 ] || [ ! -f "${entries[0]}" ]; then
    fail "expected one desktop entry, found: ${entries[*]}"
fi
id=$(basename "${entries[0]}" .desktop)
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] || fail "no package version in $build/CPackConfig.cmake"

sizes=(48 64 128 256)
expected=(usr/bin/mozhou-reader "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml"
          "usr/share/icons/hicolor/scalable/apps/$id.svg" usr/share/mozhou/block_phrases.txt)
for size in "${sizes[@]}"; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
printf '%s\n' "${expected[@]}" | sort >"$work/expected"

# Exactly these files: a missing icon size fails, and so does anything installed by accident.
(cd "$stage" && find . ! -type d | sed 's|^\./||' | sort) >"$work/installed"
diff -u "$work/expected" "$work/installed" >&2 || fail "the installed files differ from the expected list (above)"

for size in "${sizes[@]}"; do
    png=$stage/usr/share/icons/hicolor/${size}x${size}/apps/$id.png
    kind=$(file -b "$png")
    [[ $kind == "PNG image data, $size x $size,"* ]] || fail "$png is not a ${size}×${size} PNG: $kind"
done
file -b "$stage/usr/share/icons/hicolor/scalable/apps/$id.svg" | grep -q "^SVG" || fail "the scalable icon is no SVG"

reader=$stage/usr/bin/mozhou-reader
file -b "$reader" | grep -q "^ELF .* executable" || fail "$reader is no executable: $(file -b "$reader")"
# An installed program must not look for its libraries in the build tree.
if readelf -d "$reader" | grep -E "R(UN)?PATH"; then
    fail "$reader keeps a library search path from the build"
fi
if ldd "$reader" | grep "not found"; then
    fail "$reader needs libraries this machine lacks"
fi
# libcurl and libzip are opened at first use: linking either would load it, and what it brings, at every start.
if readelf -d "$reader" | grep -E "NEEDED.*\[lib(curl|zip)\.so"; then
    fail "$reader is linked against a library it should open at first use"
fi

desktop=$stage/usr/share/applications/$id.desktop
# Hints and warnings leave the exit code at 0, so any output at all counts as a fault.
report=$(desktop-file-validate "$desktop" 2>&1) || true
[ -z "$report" ] || fail "desktop-file-validate: $report"
for key in 'Name' 'Name\[zh_CN\]' 'Comment' 'Comment\[zh_CN\]'; do
    grep -q "^$key=" "$desktop" || fail "$desktop has no $key"
done
grep -qx "Icon=$id" "$desktop" || fail "$desktop does not name the icon $id"
grep -qx "Exec=mozhou-reader" "$desktop" || fail "$desktop does not start the installed mozhou-reader"

metainfo=$stage/usr/share/metainfo/$id.metainfo.xml
# The file itself, then the tree: the desktop entry it launches must be installed beside it. Warnings fail.
quietly appstreamcli validate --no-net --pedantic "$metainfo"
quietly appstreamcli validate-tree --no-net --pedantic "$stage"
for element in "<id>$id</id>" '<name xml:lang="zh_CN">' '<summary xml:lang="zh_CN">' '<p xml:lang="zh_CN">' \
               '<content_rating type="oars-1.1"' "<launchable type=\"desktop-id\">$id.desktop</launchable>"; do
    grep -qF "$element" "$metainfo" || fail "$metainfo has no $element"
done
newest=$(grep -o -m 1 '<release version="[^"]*"' "$metainfo" | cut -d '"' -f 2)
[ "$newest" = "$version" ] || fail "the newest release in $metainfo is ${newest:-missing}, the package is $version"

quietly cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package"
debs=("$work"/package/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    fail "cpack made no single .deb: ${debs[*]}"
fi
deb=${debs[0]}

dpkg-deb --contents "$deb" >"$work/contents"
awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' "$work/contents" | sort >"$work/packaged"
diff -u "$work/expected" "$work/packaged" >&2 || fail "the package's files differ from the expected list (above)"
grep -qE '^-rwxr-xr-x root/root .* \./usr/bin/mozhou-reader$' "$work/contents" ||
    fail "the packaged reader is not an executable owned by root"
dpkg-deb --extract "$deb" "$work/unpacked"
file -b "$work/unpacked/usr/bin/mozhou-reader" | grep -q ", stripped" || fail "the packaged reader is not stripped"

[ "$(dpkg-deb --field "$deb" Package)" = mozhou-reader ] || fail "the package is not named mozhou-reader"
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
[ "$(dpkg-deb --field "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "wrong Architecture"
depends=$(dpkg-deb --field "$deb" Depends)
names=$(echo "$depends" | tr ',|' '\n' | sed 's/(.*//; s/[[:space:]]//g' | grep -v '^$')
# libcurl and libzip are opened with dlopen, so dpkg-shlibdeps cannot find them; the font and xdg-open are
# used unlinked, as are Qt's own translations.
for wanted in libcurl4 'libzip[0-9]+' fonts-noto-cjk fonts-hanazono qt6-translations-l10n xdg-utils libqt6widgets6 libqt6gui6 libqt6core6 'libicu[0-9]+' libfontconfig1 libsqlite3-0 \
              libc6 'libstdc\+\+6'; do
    echo "$names" | grep -qxE "$wanted" || fail "Depends lacks $wanted: $depends"
done
if echo "$names" | grep -E -- '-dev$'; then
    fail "Depends names a development package: $depends"
fi
# Qt's private API ties the package to the exact Qt it was built with (qt6-base-abi), so that any Qt
# update would break the installed reader.
if echo "$names" | grep -x 'qt6-base-abi'; then
    fail "Depends holds qt6-base-abi, so the reader uses Qt's private API: $depends"
fi
# The version this machine holds of a package, when it is installed.
held_version() {
    local status
    status=$(dpkg-query -W -f='${Status} ${Version}\n' "$1" 2>/dev/null | head -n 1)
    [[ $status == "install ok installed "* ]] || return 1
    echo "${status##* }"
}

# Every dependency is a package this machine holds at a version that satisfies it, so none is misspelt
# or asks for a version that does not exist.
while read -r dependency; do
    satisfied=false
    while read -r alternative; do
        name=$(echo "$alternative" | sed 's/(.*//; s/[[:space:]]//g')
        installed=$(held_version "$name") || continue
        if [[ $alternative =~ \((<<|<=|=|>=|>>)[[:space:]]*([^\)]+)\) ]]; then
            case ${BASH_REMATCH[1]} in
            '<<') operator=lt ;;
            '<=') operator=le ;;
            '=') operator=eq ;;
            '>=') operator=ge ;;
            '>>') operator=gt ;;
            esac
            dpkg --compare-versions "$installed" "$operator" "${BASH_REMATCH[2]// /}" || continue
        fi
        satisfied=true
    done < <(echo "$dependency" | tr '|' '\n')
    $satisfied || fail "no installed package satisfies the dependency '$dependency'"
done < <(echo "$depends" | tr ',' '\n')

echo "install check: $(basename "$deb") and the installed tree under /usr are valid ($(echo "$names" | wc -l) Depends)"

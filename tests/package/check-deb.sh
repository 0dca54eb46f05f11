#!/bin/sh
# Builds the Debian package from a build tree, looks inside it, unpacks it into a temporary
# root and runs the unpacked programs there.
#
#   check-deb.sh CPACK CPACK_CONFIG BUILT_CONVERT SOURCE_DIR PACKAGE_VERSION VERSION_TEXT
#
# BUILT_CONVERT is the build tree's polyknit-convert, whose output the unpacked one must match.
#
# Exit status 0 passed, 1 failed, 77 skipped (no dpkg tools: not a Debian system).
set -eu

CPACK=$1
CPACK_CONFIG=$2
BUILT_CONVERT=$3
SOURCE=$4
PACKAGE_VERSION=$5   # the Version: field, 1.2.0
VERSION_TEXT=$6      # what --version prints, 1.2

status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}

if ! command -v dpkg-deb >/dev/null 2>&1; then
    echo "SKIPPED: dpkg-deb not found (not a Debian system): no Debian package is built here"
    exit 77
fi
if ! command -v dpkg-shlibdeps >/dev/null 2>&1; then
    echo "SKIPPED: dpkg-shlibdeps not found: no Debian package is built here" \
         "(apt install dpkg-dev, or run scripts/install-deps)"
    exit 77
fi
# The checkers of the installed files; scripts/install-deps installs them.
missing=""
for pair in desktop-file-validate:desktop-file-utils appstreamcli:appstream \
            update-mime-database:shared-mime-info xdg-mime:xdg-utils \
            mimetype:libfile-mimeinfo-perl file:file man:man-db; do
    command -v "${pair%%:*}" >/dev/null 2>&1 || missing="$missing ${pair#*:}"
done
if [ -n "$missing" ]; then
    echo "FAIL: missing Debian packages:$missing (scripts/install-deps installs them)" >&2
    exit 1
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/polyknit-package.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM

# ---- build ---------------------------------------------------------------------------------
if ! "$CPACK" --config "$CPACK_CONFIG" -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log" >&2
    echo "FAIL: cpack did not build the package" >&2
    exit 1
fi
arch=$(dpkg --print-architecture)
deb=$tmp/out/polyknit_${PACKAGE_VERSION}_${arch}.deb
if [ ! -f "$deb" ]; then
    ls "$tmp/out" >&2
    echo "FAIL: no package named $(basename "$deb")" >&2
    exit 1
fi

# ---- the control fields --------------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = polyknit ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$PACKAGE_VERSION" ] || fail "Version: $(field Version), not $PACKAGE_VERSION"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ "$(field Section)" = graphics ] || fail "Section: $(field Section)"
[ "$(field Recommends)" = povray ] || fail "Recommends: $(field Recommends), not povray"
depends=$(field Depends)
# Computed by dpkg-shlibdeps from the programs (with versions), and the platform plugins.
for dep in 'libc6 (>= ' 'libstdc++6 (>= ' 'libqt6core6 (>= ' 'libqt6widgets6 (>= ' qt6-qpa-plugins; do
    case ", $depends," in
        *", $dep"*) ;;
        *) fail "Depends lacks $dep: $depends" ;;
    esac
done
dpkg-deb -I "$deb" | grep -q '^ Description: .' || fail "no Description"

# ---- the files -------------------------------------------------------------------------------
dpkg-deb -c "$deb" >"$tmp/contents"
sed 's/.* \.\//\//' "$tmp/contents" >"$tmp/paths"  # "/usr/bin/polyknit", directories with a /
expected="
/usr/bin/polyknit
/usr/bin/polyknit-convert
/usr/share/applications/polyknit.desktop
/usr/share/icons/hicolor/scalable/apps/polyknit.svg
/usr/share/metainfo/invalid.users.polyknit.metainfo.xml
/usr/share/mime/packages/polyknit.xml
/usr/share/man/man1/polyknit.1.gz
/usr/share/man/man1/polyknit-convert.1.gz
"
for size in 16 32 48 64 128 256; do
    expected="$expected /usr/share/icons/hicolor/${size}x${size}/apps/polyknit.png"
done
for path in $expected; do
    grep -qx "$path" "$tmp/paths" || fail "not in the package: $path"
done
outside=$(grep -v -e '^/usr/' -e '^/$' "$tmp/paths" || true)
[ -z "$outside" ] || fail "outside /usr:" $outside
awk '$2 != "root/root" { print "FAIL: not owned by root: " $0; bad = 1 } END { exit bad }' \
    "$tmp/contents" >&2 || status=1
for program in polyknit polyknit-convert; do
    grep -q "^-rwxr-xr-x .* \./usr/bin/$program\$" "$tmp/contents" ||
        fail "/usr/bin/$program is not an executable file of mode 0755"
done

# ---- unpacked into a temporary root --------------------------------------------------------
root=$tmp/root
dpkg -x "$deb" "$root"
share=$root/usr/share

version=$("$root/usr/bin/polyknit-convert" --version) || fail "polyknit-convert --version failed"
[ "$version" = "polyknit-convert $VERSION_TEXT" ] || fail "polyknit-convert --version: $version"
# The window loads its libraries and answers without a display.
version=$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/polyknit" --version 2>/dev/null) ||
    fail "polyknit --version failed"
[ "$version" = "Polyknit $VERSION_TEXT" ] || fail "polyknit --version: $version"

# The unpacked converter writes what the build tree's converter writes (the date aside).
mkdir "$tmp/installed" "$tmp/built"
if "$root/usr/bin/polyknit-convert" -q -s "$SOURCE/examples/sample.inc" "$tmp/installed/sample.inc" \
        >"$tmp/installed.out" 2>&1; then
    grep -q '^Mesh000 Torus (576 faces)$' "$tmp/installed.out" || fail "unexpected report: $(cat "$tmp/installed.out")"
    "$BUILT_CONVERT" -q -s "$SOURCE/examples/sample.inc" "$tmp/built/sample.inc" >/dev/null
    for f in installed built; do grep -v '^// Date:' "$tmp/$f/sample.inc" >"$tmp/$f.inc"; done
    cmp -s "$tmp/installed.inc" "$tmp/built.inc" ||
        fail "the unpacked polyknit-convert writes another file than the built one"
    grep -q '^mesh2{' "$tmp/installed.inc" || fail "no mesh2 object written"
else
    cat "$tmp/installed.out" >&2
    fail "the unpacked polyknit-convert failed on examples/sample.inc"
fi

for size in 16 32 48 64 128 256; do
    png=$share/icons/hicolor/${size}x${size}/apps/polyknit.png
    file -b "$png" | grep -q "^PNG image data, $size x $size," || fail "$png: $(file -b "$png")"
done

desktop-file-validate "$share/applications/polyknit.desktop" ||
    fail "desktop-file-validate: polyknit.desktop"
# Without the network: the screenshot's location is not fetched.
appstreamcli validate --no-net "$share/metainfo/invalid.users.polyknit.metainfo.xml" \
    >"$tmp/appstream.log" 2>&1 || { cat "$tmp/appstream.log" >&2; fail "appstreamcli validate"; }
for page in polyknit polyknit-convert; do
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
        man --warnings -E UTF-8 -l -Tutf8 -Z "$share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man $page: $warnings"
    zcat "$share/man/man1/$page.1.gz" | grep -q "Polyknit $VERSION_TEXT" ||
        fail "man $page does not carry the version $VERSION_TEXT"
done

# ---- the file type ---------------------------------------------------------------------------
# Two MIME databases built from nothing but the package's file, the second one with another
# type that claims *.inc at the default weight; files looked up as xdg-mime does it without a
# desktop.
mime_db() {  # DIR [OTHER_PACKAGE_XML...]
    mkdir -p "$1/mime/packages"
    cp "$share/mime/packages/polyknit.xml" "$1/mime/packages/"
    dir=$1
    shift
    for extra in "$@"; do cp "$extra" "$dir/mime/packages/"; done
    update-mime-database "$dir/mime" >/dev/null 2>&1 || fail "update-mime-database $dir/mime"
}
cat >"$tmp/other.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="text/x-other-include">
    <comment>include file of another language</comment>
    <glob pattern="*.inc"/>
  </mime-type>
</mime-info>
EOF
mime_db "$tmp/alone"
mime_db "$tmp/shared" "$tmp/other.xml"
mkdir "$tmp/files" "$tmp/nodirs"
cp "$SOURCE/examples/sample.inc" "$SOURCE/examples/sample.pov" "$tmp/files/"
cp "$SOURCE/examples/sample.pov" "$tmp/files/SCENE.POV"
grep -qx 'text/x-povray text/plain' "$tmp/alone/mime/subclasses" ||
    fail "text/x-povray is not a sub-class of text/plain"
while read -r db name want; do
    got=$(env -i PATH="$PATH" HOME="$tmp" XDG_DATA_HOME="$tmp/$db" XDG_DATA_DIRS="$tmp/nodirs" \
        xdg-mime query filetype "$tmp/files/$name")
    [ "$got" = "$want" ] || fail "$name with the $db database: $got, not $want"
done <<EOF
alone sample.pov text/x-povray
alone SCENE.POV text/x-povray
alone sample.inc text/x-povray
shared sample.pov text/x-povray
shared sample.inc text/x-other-include
EOF

[ "$status" -eq 0 ] && echo "package $(basename "$deb"): all checks passed"
exit "$status"

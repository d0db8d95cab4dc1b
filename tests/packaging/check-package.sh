#!/usr/bin/env bash
# Builds the Debian package into a scratch folder and checks its contents, that a user who cannot
# write the installed folder gets a seeded copy of its data, and lintian's verdict.
set -euo pipefail
build=$1
out=$build/package-test
rm -rf "$out"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out.log" 2>&1 || { cat "$out.log"; exit 1; }
deb=$(ls "$out"/pricella_*.deb)
contents=$(dpkg-deb --contents "$deb")
for path in usr/lib/pricella/pricella usr/lib/pricella/pricella-cli usr/lib/pricella/setup \
            usr/lib/pricella/TagTools.so usr/lib/pricella/DbLoader.so usr/lib/pricella/db.cnn \
            usr/lib/pricella/help/hguide.htm usr/lib/pricella/help/pictures/main.png usr/lib/pricella/labelsheets.txt usr/bin/pricella usr/bin/pricella-cli \
            usr/share/applications/pricella.desktop usr/share/man/man1/pricella-cli.1.gz; do
    grep -q "\./$path" <<<"$contents" || { echo "missing from the package: $path"; exit 1; }
done
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || { echo "Depends lacks the Qt libraries"; exit 1; }
for need in fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea fonts-dejavu-core libqt6sql6-odbc libqt6sql6-sqlite qt6-translations-l10n; do
    dpkg-deb -f "$deb" Depends | grep -q "$need" || { echo "Depends lacks $need"; exit 1; }
done
dpkg-deb -f "$deb" Recommends | grep -q libreoffice-writer || { echo "Recommends lacks LibreOffice"; exit 1; }

# The unpacked package, run by a user who cannot write it (nobody when we are root).
scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
root=$scratch/root
home=$scratch/home
dpkg-deb -x "$deb" "$root"
mkdir "$home"
as_user=()
if [ "$(id -u)" = 0 ]; then
    chown 65534:65534 "$home"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
    chmod -R a-w "$root/usr/lib/pricella"
fi
program=$root/usr/lib/pricella
snapshot() { (cd "$program" && find . -printf '%p %s %T@ %m\n' | sort); }
before=$(snapshot)
if ! (cd "$scratch" && env -i HOME="$home" LANG=C.UTF-8 PATH=/usr/bin:/bin \
        "${as_user[@]}" "$root/usr/bin/pricella-cli" demo >"$out/demo.log" 2>&1); then
    echo "pricella-cli demo failed in the unpacked package:"; cat "$out/demo.log"; exit 1
fi
[ "$before" = "$(snapshot)" ] || { echo "the installed folder was written to:"; diff <(echo "$before") <(snapshot) || true; exit 1; }
data=$home/.local/share/pricella
grep -qF "$data/db.cnn" "$out/demo.log" || { echo "demo did not use $data:"; cat "$out/demo.log"; exit 1; }
[ -s "$data/Ценники на товар Pricella.doc" ] || { echo "demo printed nothing into $data"; exit 1; }
# Every data file is seeded; the programs and libraries stay in the installed folder only.
while IFS= read -r -d '' file; do
    relative=${file#"$program"/}
    if [ "$(head -c4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ]; then
        [ ! -e "$data/$relative" ] || { echo "a program was copied into the user's data: $relative"; exit 1; }
    else
        [ -f "$data/$relative" ] || { echo "not seeded into the user's data: $relative"; exit 1; }
    fi
done < <(find "$program" -type f -print0)

if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/usr/share/applications/pricella.desktop"
fi
if ! command -v lintian >/dev/null; then
    echo "lintian is missing (package lintian): its check is skipped"
    exit 0
fi
report=$(lintian --allow-root "$deb" 2>&1 || true)
echo "$report"
! grep -q '^E:' <<<"$report"

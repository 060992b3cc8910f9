#!/usr/bin/env bash
# Builds the packages into build/ (installing what is missing first):
#   build/zelmora-VERSION-windows-x64.zip  zelmora.exe (the window), zelmora-report.exe
#                                                 and the README, for Windows machines and CI jobs
#   build/zelmora_VERSION_amd64.deb               the window and zelmora-report for
#                                                 Debian 12: apt-get install ./zelmora_*.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/deps.sh
version="$(sed -n 's/^project(Zelmora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
staging="$root/build/package"
rm -rf "$staging"
mkdir -p "$staging"

# zelmora.exe and zelmora-report.exe: static, so they run on any 64-bit
# Windows without a DLL.
cmake --preset windows >/dev/null
cmake --build --preset windows --target zelmora zelmora-report
name="zelmora-$version-windows-x64"
mkdir -p "$staging/$name"
x86_64-w64-mingw32-strip -o "$staging/$name/zelmora-report.exe" build/windows/zelmora-report.exe
x86_64-w64-mingw32-strip -o "$staging/$name/zelmora.exe" build/windows/zelmora.exe
# CR LF, so that every Windows editor shows its lines.
sed 's/$/\r/' README.md >"$staging/$name/README.md"
rm -f "build/$name.zip"
(cd "$staging" && zip -q -r -X "$root/build/$name.zip" "$name")

# The Debian package, made by CPack from the release build's install rules.
cmake --preset release >/dev/null
cmake --build --preset release --target zelmora zelmora-report
(cd build/release && cpack -G DEB -B "$staging/deb" >/dev/null)
deb="zelmora_${version}_$(dpkg --print-architecture).deb"
cp "$staging/deb/$deb" "build/$deb"

# What a user gets: the files in place and a program that starts.
contents="$(dpkg-deb -c "build/$deb")"
for path in ./usr/bin/zelmora ./usr/bin/zelmora-report ./usr/share/applications/zelmora.desktop \
    ./usr/share/icons/hicolor/scalable/apps/zelmora.svg; do
    grep -q " $path\$" <<<"$contents" || { echo "$deb lacks $path" >&2; exit 1; }
done
dpkg-deb -x "build/$deb" "$staging/unpacked"
"$staging/unpacked/usr/bin/zelmora-report" --version >/dev/null
for exe in zelmora-report.exe zelmora.exe; do
    zip -sf "build/$name.zip" | grep -q "$name/$exe" || {
        echo "$name.zip lacks $exe" >&2
        exit 1
    }
done

echo "build/$name.zip"
echo "build/$deb"

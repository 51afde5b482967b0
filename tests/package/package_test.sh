#!/usr/bin/env bash
# Builds the Debian package of a build folder with its CPack configuration, unpacks it into a
# temporary root, and checks it: the contents list, the control fields, the programs' versions,
# the desktop entry and its launcher, the manual pages and the changelog.
# Usage: package_test.sh CPACK BUILD_FOLDER EXPECTED_CONTENTS VERSION. Exit code 77: skipped.
set -euo pipefail
cpack=$1 build=$2 expected=$3 version=$4

for tool in dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is missing (Debian package dpkg-dev)"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
# The programs run as from a desktop session without a display, with nothing special in their
# library path: the binary links Qt from the system.
run() { env -u LD_LIBRARY_PATH -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }

if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  exit 1
fi
package=$work/out/mirel_${version}_$(dpkg --print-architecture).deb
if [[ ! -f $package ]]; then
  echo "FAILED: no $(basename "$package") among:" "$work"/out/*.deb
  exit 1
fi

dpkg-deb --contents "$package" | awk '{ print $1, $2, $6 }' | LC_ALL=C sort -k3,3 >"$work/contents"
diff -u "$expected" "$work/contents" || fail "the contents differ from $expected"

field() { dpkg-deb --field "$package" "$1"; }
[[ $(field Package) == mirel ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Section) == electronics ]] || fail "Section: $(field Section)"
[[ $(field Maintainer) == *'<'*@*'>' ]] || fail "Maintainer: $(field Maintainer)"
# The libraries the programs link, with their versions, and Qt's Russian texts.
depends=", $(field Depends),"
for library in libc6 libstdc++6 libqt6core6 libqt6widgets6; do
  [[ $depends == *", $library ("* ]] || fail "Depends lacks $library: $(field Depends)"
done
[[ $depends == *", qt6-translations-l10n,"* ]] ||
  fail "Depends lacks qt6-translations-l10n: $(field Depends)"

root=$work/root
dpkg --extract "$package" "$root"
programs=(mirel pelta-emu pelta-channel pelta-meter)
for program in "${programs[@]}"; do
  answer=$(run "$root/usr/bin/$program" --version 2>&1) || fail "$program --version failed"
  [[ $answer == "$program $version" ]] || fail "$program --version: $answer"
done

# The desktop entry names the launcher and the icon that the package holds.
entry=$root/usr/share/applications/mirel.desktop
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "desktop-file-validate found faults in mirel.desktop"
fi
launcher=$(sed -n 's/^Exec=//p' "$entry")
[[ -x $root$launcher ]] || fail "the desktop entry's Exec=$launcher is not in the package"
icon=$(sed -n 's/^Icon=//p' "$entry")
for picture in 48x48/apps/$icon.png scalable/apps/$icon.svg; do
  [[ -s $root/usr/share/icons/hicolor/$picture ]] || fail "no icon $picture"
done

# The example files keep the line ends of their format, CR LF.
for example in "$root"/usr/share/mirel/*; do
  if LC_ALL=C grep -qv $'\r$' "$example"; then
    fail "${example##*/} has lines that do not end in CR LF"
  fi
done

# The launcher makes ~/Mirel with the example files and runs Mirel there.
export HOME=$work/home
mkdir "$HOME"
answer=$(run "$root$launcher" --version 2>&1) || fail "the launcher failed: $answer"
[[ $answer == "mirel $version" ]] || fail "the launcher's mirel --version: $answer"
for example in "$root"/usr/share/mirel/*; do
  cmp -s "$example" "$HOME/Mirel/${example##*/}" || fail "$HOME/Mirel lacks ${example##*/}"
done
# On later runs it keeps what the operator changed and brings back only what is missing; a
# stand-in for mirel shows the folder and the arguments it gets, also when the launcher is
# named by a relative path.
fake=$work/fake
mkdir -p "$fake/bin" "$fake/libexec/mirel" "$fake/share"
cp "$root$launcher" "$fake/libexec/mirel/"
cp -r "$root/usr/share/mirel" "$fake/share/"
# shellcheck disable=SC2016  # the stand-in expands them when it runs
printf '#!/bin/sh\necho "$PWD" "$@"\n' >"$fake/bin/mirel"
chmod +x "$fake/bin/mirel"
echo changed >"$HOME/Mirel/mirel.ini"
rm "$HOME/Mirel/sip4.cma"
answer=$(cd "$fake" && run libexec/mirel/mirel-desktop one "two words")
[[ $answer == "$HOME/Mirel one two words" ]] || fail "the launcher ran: $answer"
[[ $(cat "$HOME/Mirel/mirel.ini") == changed ]] || fail "the launcher overwrote mirel.ini"
cmp -s "$root/usr/share/mirel/sip4.cma" "$HOME/Mirel/sip4.cma" ||
  fail "the launcher did not bring back sip4.cma"

# The manual pages format without a warning; mirel's lists the exit codes of its --help.
man_dir=$root/usr/share/man/man1
if command -v groff >/dev/null; then
  for page in "$man_dir"/*.1.gz; do
    warnings=$(zcat "$page" | groff -man -Kutf8 -Tutf8 -ww -z 2>&1)
    [[ -z $warnings ]] || fail "${page##*/}: $warnings"
  done
fi
# Each manual page documents every option its program's --help lists.
for program in "${programs[@]}"; do
  page=$(zcat "$man_dir/$program.1.gz" | sed 's/\\-/-/g')
  for option in $(run "$root/usr/bin/$program" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
    grep -qF -- "$option" <<<"$page" || fail "man $program lacks $option"
  done
done
help_codes=$(run "$root/usr/bin/mirel" --help | sed -n '/^Exit status:/,$p' |
  grep -oE '^ +[0-9]+' | tr -d ' ' | paste -sd ' ')
man_codes=$(zcat "$man_dir/mirel.1.gz" | sed -n '/^\.SH EXIT STATUS/,/^\.SH SEE/p' |
  grep -A1 '^\.TP' | grep -oE '^\.B [0-9]+' | cut -d' ' -f2 | paste -sd ' ')
[[ $help_codes == "$man_codes" ]] ||
  fail "exit codes: --help has $help_codes, the manual page $man_codes"

changes=$(zcat "$root/usr/share/doc/mirel/changelog.gz" | head -n 1)
[[ $changes == "mirel ($version) "* ]] || fail "the changelog's latest entry: $changes"

if ((failures)); then exit 1; fi
echo "package $(basename "$package") checked"

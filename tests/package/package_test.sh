#!/usr/bin/env bash
# Builds the Debian package of a build folder with its CPack configuration, unpacks it into a
# temporary root, and checks it: the contents list, the control fields, the programs' versions,
# the desktop entry and its launcher, the headless service's unit and system user, the manual pages,
# the changelog and the Python client.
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
# The programs need no Python: the Python client's needs are suggestions.
[[ $depends != *python* ]] || fail "Depends names Python: $(field Depends)"
[[ ", $(field Suggests)," == *", python3 ("* ]] || fail "Suggests lacks python3: $(field Suggests)"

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

# The headless service: its unit runs the packaged mirel in the instance's folder, which alone it
# may write; systemd accepts it and rates its hardening "OK" (an exposure of at most 2.0); the
# maintainer scripts make its user from the package's sysusers.d file, in the group dialout.
unit=$root/usr/lib/systemd/system/mirel@.service
for line in 'ExecStart=/usr/bin/mirel --headless' 'WorkingDirectory=%f' 'ReadWritePaths=%f' \
  'User=mirel' 'SupplementaryGroups=dialout'; do
  grep -qxF -- "$line" "$unit" || fail "mirel@.service lacks $line"
done
if command -v systemd-analyze >/dev/null; then
  # The unit as it stands but for the program's path, the unpacked one; an instance for /srv/mirel.
  mkdir "$work/units"
  sed "s#^ExecStart=/usr/bin/#ExecStart=$root/usr/bin/#" "$unit" >"$work/units/mirel@.service"
  instance=$work/units/mirel@srv-mirel.service
  systemd-analyze verify --man=no "$instance" || fail "systemd-analyze verify found faults in mirel@.service"
  if ! systemd-analyze security --offline=yes --threshold=20 --no-pager "$instance" >"$work/security" 2>&1; then
    cat "$work/security"
    fail "systemd-analyze security rates mirel@.service worse than 2.0"
  fi
fi
dpkg-deb --control "$package" "$work/control"
for script in postinst postrm; do
  [[ -x $work/control/$script ]] || fail "the package has no executable $script"
done
grep -qxF '    systemd-sysusers mirel.conf' "$work/control/postinst" ||
  fail "postinst does not make the user of sysusers.d/mirel.conf"
if command -v systemd-sysusers >/dev/null; then
  etc=$work/system/etc
  mkdir -p "$etc"
  printf 'root:x:0:0:root:/root:/bin/bash\n' >"$etc/passwd"
  printf 'root:x:0:\ndialout:x:20:\n' >"$etc/group"
  systemd-sysusers --root="$work/system" "$root/usr/lib/sysusers.d/mirel.conf" >/dev/null 2>&1 ||
    fail "systemd-sysusers refused sysusers.d/mirel.conf"
  grep -qE '^mirel:x:[0-9]+:[0-9]+:[^:]*:[^:]*:/usr/sbin/nologin$' "$etc/passwd" ||
    fail "sysusers.d/mirel.conf makes no system user mirel: $(cat "$etc/passwd")"
  grep -qE '^dialout:x:20:(.*,)?mirel(,.*)?$' "$etc/group" ||
    fail "sysusers.d/mirel.conf leaves mirel out of the group dialout: $(cat "$etc/group")"
fi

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
  for page in "$man_dir"/*.1.gz "$root"/usr/share/man/man7/*.7.gz; do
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

# The Python client imports from Debian's module path, whole.
if [[ -x /usr/bin/python3 ]]; then
  modules=$root/usr/lib/python3/dist-packages
  import='import mirel; print(mirel.__file__, mirel.Mirel)'
  answer=$(PYTHONPATH=$modules /usr/bin/python3 -c "$import" 2>&1) ||
    fail "the Python client does not import: $answer"
  [[ $answer == "$modules/mirel/__init__.py <class 'mirel._client.Mirel'>" ]] ||
    fail "the Python client imports as: $answer"
fi

changes=$(zcat "$root/usr/share/doc/mirel/changelog.gz" | head -n 1)
[[ $changes == "mirel ($version) "* ]] || fail "the changelog's latest entry: $changes"

if ((failures)); then exit 1; fi
echo "package $(basename "$package") checked"

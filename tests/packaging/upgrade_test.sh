#!/usr/bin/env bash
# Installs the package of a built tree into a scratch root, adds an account
# and edits the configuration, then installs over it the package of the same
# sources built at the next patch version, and checks what an upgrade keeps
# and what it changes. Nothing is installed into this machine's own system:
# dpkg works below the scratch root (--root, with the maintainer scripts run
# from outside it), and the restart request is watched in a private mount
# namespace with a recording systemctl.
#
# The newer package comes from a second tree below <build-dir>
# (upgrade-next, configured with WARDMERE_VERSION_OVERRIDE). The first run
# compiles the programs there (through ccache when the build uses it); later
# runs relink the three programs only, as just the version source differs.
#
#   upgrade_test.sh <build-dir> <source-dir>
set -uo pipefail

build="$1"
source="$2"
source "$(dirname "$0")/checks.sh"

# dpkg must own the files it unpacks as root, and the namespace needs root too.
if [ "$(id -u)" != 0 ]; then
  echo "upgrade test skipped: it needs root (dpkg --root and a mount namespace)"
  exit 77
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

echo "== the installed version's package"
old_deb="$(make_package "$build" "$scratch/old")" || exit 1
old_version="$(dpkg-deb -f "$old_deb" Version)"
IFS=. read -r major minor patch <<<"$old_version"
new_version="$major.$minor.$((patch + 1))"

echo "== the same sources at $new_version"
next="$build/upgrade-next"
if ! cmake -S "$source" -B "$next" -G "$(cache_value CMAKE_GENERATOR)" \
  -DCMAKE_BUILD_TYPE="$(cache_value CMAKE_BUILD_TYPE)" \
  -DCMAKE_INSTALL_PREFIX="$(cache_value CMAKE_INSTALL_PREFIX)" \
  -DCMAKE_CXX_COMPILER="$(cache_value CMAKE_CXX_COMPILER)" \
  -DCMAKE_CXX_COMPILER_LAUNCHER="$(cache_value CMAKE_CXX_COMPILER_LAUNCHER)" \
  -DWARDMERE_VERSION_OVERRIDE="$new_version" \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >"$scratch/next-configure.log" 2>&1; then
  cat "$scratch/next-configure.log"
  echo "FAIL: configuring $next"
  exit 1
fi
# Only what the package holds: cpack's install step builds nothing else here.
if ! cmake --build "$next" -j 4 --target server indexer simulate wm_mod_zip >"$scratch/next-build.log" 2>&1; then
  tail -50 "$scratch/next-build.log"
  echo "FAIL: building $next"
  exit 1
fi
new_deb="$(make_package "$next" "$scratch/new")" || exit 1
expect_equal "second package's version" "$new_version" "$(dpkg-deb -f "$new_deb" Version)"

# A root with just what the maintainer scripts read: the account files and an
# empty dpkg database.
mkdir -p "$root/etc" "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$scratch/bin"
echo 'root:x:0:0:root:/root:/bin/sh' >"$root/etc/passwd"
echo 'root:x:0:' >"$root/etc/group"
echo 'root:*:19000:0:99999:7:::' >"$root/etc/shadow"
echo 'root:*::' >"$root/etc/gshadow"
chmod 600 "$root/etc/shadow" "$root/etc/gshadow"
touch "$root/var/lib/dpkg/status"
# Every systemctl the scripts run is written down instead of done.
cat >"$scratch/bin/systemctl" <<EOF
#!/bin/sh
echo "\$*" >>"$scratch/systemctl.log"
EOF
chmod +x "$scratch/bin/systemctl"
: >"$scratch/systemctl.log"
host_passwd="$(sha256sum </etc/passwd)"

# The programs' libraries are this machine's, not the scratch root's, hence
# --force-depends. The edited conffiles are kept whatever the shipped ones
# are: when both changed dpkg would ask, and --force-confold answers "keep
# mine" as an operator keeping their edits would.
install_package() {
  PATH="$scratch/bin:$PATH" dpkg --root="$root" --force-script-chrootless --force-depends \
    --force-confold --log="$scratch/dpkg.log" -i "$1" </dev/null >"$scratch/dpkg-out.log" 2>&1 || {
    cat "$scratch/dpkg-out.log"
    fail "dpkg -i $(basename "$1")"
  }
}
installed_version() {
  dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Version}' wardmere 2>/dev/null
}
key="upgrade-test-ingest-key-0123456789abcdef"
# The packaged server as the unit runs it: from its state folder, with the
# packaged configuration and the key from the environment file.
server() {
  (cd "$root/var/lib/wardmere" &&
    env -u PZ_DEMO -u PZ_DATABASE_PATH -u PZ_CATALOG -u PZ_STATE_FILE -u PZ_STATIC_DIR -u PZ_SERVER_NAME \
      $(grep '^PZ_' "$root/etc/wardmere/wardmere.env") \
      "$root/usr/bin/wardmere-server" -config "$root/etc/wardmere/config.yaml" "$@")
}

echo "== first install of $old_version"
install_package "$old_deb"
expect_equal "installed version" "$old_version" "$(installed_version)"
service_ids="$(awk -F: '$1 == "wardmere" { print $3 ":" $4 }' "$root/etc/passwd")"
[ -n "$service_ids" ] || fail "the service's user was not made in the scratch root"
expect_equal "state folder owner and mode" "$service_ids 750" \
  "$(stat -c '%u:%g %a' "$root/var/lib/wardmere" 2>/dev/null)"

echo "== data and edits"
echo "PZ_INGEST_KEY=$key" >>"$root/etc/wardmere/wardmere.env"
sed -i 's/^  name: My Project Zomboid server /  name: Kept Across Upgrades /' "$root/etc/wardmere/config.yaml"
grep -q '^  name: Kept Across Upgrades ' "$root/etc/wardmere/config.yaml" || fail "the configuration edit did not apply"
PZ_USER_PASSWORD=keeper-password-1 server -create-user keeper -role admin >"$scratch/create.log" 2>&1 ||
  { cat "$scratch/create.log"; fail "$old_version could not create an account"; }
[ -f "$root/var/lib/wardmere/data/wardmere.db" ] || fail "no database below the state folder"

echo "== upgrade to $new_version"
install_package "$new_deb"
expect_equal "installed version" "$new_version" "$(installed_version)"
version_line="$("$root/usr/bin/wardmere-server" -version)"
case "$version_line" in
  "server $new_version (commit "*) ;;
  *) fail "the installed server reports [$version_line], not $new_version" ;;
esac
grep -q '^  name: Kept Across Upgrades ' "$root/etc/wardmere/config.yaml" || fail "the edited config.yaml was replaced"
grep -qx "PZ_INGEST_KEY=$key" "$root/etc/wardmere/wardmere.env" || fail "the edited wardmere.env was replaced"
expect_equal "wardmere.env mode" 600 "$(stat -c %a "$root/etc/wardmere/wardmere.env")"
ls "$root"/etc/wardmere/*.dpkg-* >/dev/null 2>&1 && fail "dpkg left a conffile copy: $(ls "$root"/etc/wardmere/*.dpkg-*)"
users="$(server -list-users 2>&1)" || fail "$new_version -list-users failed: $users"
grep -q "^keeper"$'\t'"admin"$'\t' <<<"$users" || fail "the account written by $old_version is gone: [$users]"
effective="$(server -check-config 2>&1)" || fail "$new_version -check-config failed: $effective"
grep -q 'Kept Across Upgrades' <<<"$effective" || fail "$new_version does not run with the edited name: [$effective]"
expect_equal "systemctl calls while filling a root from outside" "" "$(cat "$scratch/systemctl.log")"
expect_equal "this machine's account file" "$host_passwd" "$(sha256sum </etc/passwd)"

echo "== the restart request on a machine that runs systemd"
# As dpkg runs the kept postinst on a live system: in a private mount
# namespace a fresh /run says systemd is running, and the scratch root's
# account file and state folder stand in for the machine's, so that nothing
# outside the namespace is read for the service or written.
postinst="$root/var/lib/dpkg/info/wardmere.postinst"
while IFS='|' read -r previous expected; do
  : >"$scratch/systemctl.log"
  unshare --mount --propagation private sh -c '
    mount -t tmpfs tmpfs /run && mkdir -p /run/systemd/system &&
      mount --bind "$1/etc/passwd" /etc/passwd && mount --bind "$1/var/lib" /var/lib &&
      PATH="$2:$PATH" sh "$3" configure "$4"' sh "$root" "$scratch/bin" "$postinst" "$previous" ||
    fail "postinst configure [$previous] failed"
  expect_equal "systemctl calls for configure [$previous]" "$(printf '%b' "$expected")" \
    "$(cat "$scratch/systemctl.log")"
done <<EOF
$old_version|daemon-reload\ntry-restart wardmere.service
|daemon-reload
EOF
expect_equal "this machine's account file after the postinst runs" "$host_passwd" "$(sha256sum </etc/passwd)"

finish "upgrade test"

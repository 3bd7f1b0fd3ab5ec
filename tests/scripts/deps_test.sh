#!/usr/bin/env bash
# scripts/deps.sh calls apt-get only for packages that are missing: with
# stand-ins for apt-get and sudo that fail, it must succeed when everything
# is installed, and ask apt-get for exactly what a stand-in dpkg-query
# reports missing, or say what is needed when it cannot install.
set -uo pipefail
script="$1"
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

printf '#!/bin/sh\necho "apt-get $*" >> "%s/calls"\nexit 100\n' "$bin" > "$bin/apt-get"
printf '#!/bin/sh\necho "sudo $*" >> "%s/calls"\nexit 1\n' "$bin" > "$bin/sudo"
chmod +x "$bin/apt-get" "$bin/sudo"

# Everything installed (the real dpkg-query): no apt-get, no sudo.
PATH="$bin:$PATH" bash "$script" || fail "deps.sh failed with every package installed"
[ ! -e "$bin/calls" ] || fail "apt-get or sudo was called: $(cat "$bin/calls")"

# One package missing: apt-get is asked for it alone (and the failing stand-in fails the script).
cat > "$bin/dpkg-query" <<'EOS'
#!/bin/sh
for a; do p="$a"; done
[ "$p" = qt6-svg-dev ] && { echo "dpkg-query: no packages found matching $p" >&2; exit 1; }
printf 'install ok installed'
EOS
chmod +x "$bin/dpkg-query"
if PATH="$bin:$PATH" bash "$script" 2>/dev/null; then fail "deps.sh hid a failed apt-get"; fi
grep -q "apt-get update" "$bin/calls" || fail "no apt-get update: $(cat "$bin/calls")"
rm -f "$bin/calls"
# With apt-get succeeding, the install names exactly the missing package.
printf '#!/bin/sh\necho "$*" >> "%s/calls"\nexit 0\n' "$bin" > "$bin/apt-get"
printf '#!/bin/sh\nexec "$@"\n' > "$bin/sudo"
PATH="$bin:$PATH" bash "$script" 2>/dev/null || fail "deps.sh failed with a working apt-get"
grep -qx -- "install -y -qq qt6-svg-dev" "$bin/calls" || fail "install called as: $(cat "$bin/calls")"
# As another user and without sudo: names what is missing and what is needed,
# and asks apt-get for nothing.
rm -f "$bin/calls" "$bin/sudo"
printf '#!/bin/sh\necho 1000\n' > "$bin/id"
chmod +x "$bin/id"
out=$(PATH="$bin" "$BASH" "$script" 2>&1) && fail "deps.sh succeeded with a package missing and no way to install it"
[[ "$out" == *"Missing packages: qt6-svg-dev"* ]] || fail "the missing package is not named: $out"
[[ "$out" == *"needs root or sudo"* ]] || fail "root or sudo is not asked for: $out"
[ ! -e "$bin/calls" ] || fail "apt-get was called: $(cat "$bin/calls")"
echo "ok"

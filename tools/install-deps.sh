#!/bin/sh
# Installs the Debian packages the build, the tests and the demo need.
# Idempotent and silent when everything is already present.
set -eu

PACKAGES="build-essential cmake pkg-config binutils
libcurl4-openssl-dev libtinyxml2-dev libjsoncpp-dev libeasyloggingpp-dev
libzip-dev zlib1g-dev libssl-dev openssl libgtk-3-dev libdw-dev libelf-dev
googletest libgtest-dev libcpp-httplib-dev
xvfb xauth xdotool xcompmgr libx11-dev dbus-daemon at-spi2-core libatspi2.0-dev
nginx aria2 time lldb passwd desktop-file-utils
fonts-dejavu-core fonts-noto-core fonts-noto-cjk
clang libclang-rt-14-dev"

# The release stub builds curl, tinyxml2, jsoncpp and libzip from Debian's
# source packages (tools/release/static-deps.sh); its test makes a minimal
# Debian root with debootstrap; bench/size.sh lists its skin with zipinfo.
PACKAGES="$PACKAGES dpkg-dev debootstrap unzip"
SOURCES_LIST=/etc/apt/sources.list.d/installer-stub-sources.sources

missing=""
for p in $PACKAGES; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    case "$status" in
        *"install ok installed"*) ;;
        *) missing="$missing $p" ;;
    esac
done
[ -z "$missing" ] && [ -e "$SOURCES_LIST" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
if [ ! -e "$SOURCES_LIST" ]; then
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
        "$codename" "$codename" | $SUDO tee "$SOURCES_LIST" >/dev/null
fi
[ -z "$missing" ] || echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
# Maintainer scripts must not start services: nginx's would take port 80, and
# without an init system its start fails the install. policy-rc.d says no
# while apt runs, unless the machine has a policy of its own.
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
    $SUDO sh -c "printf '#!/bin/sh\\nexit 101\\n' >$policy && chmod 755 $policy"
    trap '$SUDO rm -f "$policy"' EXIT
fi
$SUDO apt-get update -qq
# shellcheck disable=SC2086
[ -z "$missing" ] || $SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null

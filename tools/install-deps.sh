#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, if missing.
set -euo pipefail
packages=(
  build-essential cmake pkgconf qt6-base-dev qt6-base-private-dev libwayland-dev libgl-dev debhelper dpkg-dev python3
  libfluidsynth-dev fluidsynth timgm6mb-soundfont librtmidi-dev libpulse-dev libjack-jackd2-dev libxcb-xkb-dev
  libasound2-dev
  xvfb xauth xdotool imagemagick x11-utils
  pulseaudio pulseaudio-utils jackd2 dbus dbus-x11 at-spi2-core python3-pyatspi gir1.2-atspi-2.0 python3-numpy
  desktop-file-utils appstream appstream-util lintian fonts-dejavu-core librsvg2-bin groff-base
  qt6-svg-dev qt6-wayland weston qt6ct
  qt6-tools-dev qt6-l10n-tools
  clang-format clang-tidy pyflakes3 clang libclang-rt-14-dev
  libpipewire-0.3-dev pipewire pipewire-bin wireplumber pipewire-pulse
  libsystemd-dev python3-dbus python3-gi
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq || true
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

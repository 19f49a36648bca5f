#!/usr/bin/env bash
# Installs the Debian packages the build, the application and the tests need.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config git ccache
  qtbase5-dev qtbase5-private-dev qttools5-dev-tools qttranslations5-l10n
  libfreeimage-dev libraw-dev liblcms2-dev libspng-dev libturbojpeg0-dev libjpeg62-turbo-dev libdeflate-dev zlib1g-dev libisal-dev libxcb1-dev libxcb-xtest0-dev
  libimage-exiftool-perl perl fonts-freefont-ttf
  faketime
  libgtest-dev libbenchmark-dev libtiff-dev libopenjp2-7-dev
  xvfb xauth locales
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
# Locale tests check number formatting under a comma-decimal locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE.utf8$'; then
  if [ -f /etc/locale.gen ]; then
    SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
    $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/; s/^# *fr_FR.UTF-8 UTF-8/fr_FR.UTF-8 UTF-8/' /etc/locale.gen
    $SUDO locale-gen >/dev/null || true
  fi
fi

#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# sshfs and openssh-server: a test mounts a folder with sshfs from an sshd
# of its own.  bindfs and btrfs-progs: the tests of the working folder's lock
# mount a folder again through FUSE, and make a btrfs file system on a loop
# image.  libacl1-dev: who may write a file in a shared folder is
# judged by its access control list; acl: the tests set such lists.  xvfb:
# the tests of the frame under a window manager run on an X display of their
# own.
set -euo pipefail
packages=(cmake ninja-build g++ qt6-base-dev libgl1-mesa-dev libchm-dev
          libgtest-dev libbenchmark-dev fonts-liberation fonts-dejavu-core fp-utils
          locales tzdata ccache sshfs openssh-server bindfs btrfs-progs libacl1-dev acl xvfb)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

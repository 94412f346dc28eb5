#!/bin/sh
# Writes algo/Version.h for a build without CMake (the device build of
# Android.bp): the template with the version of the project() call in
# CMakeLists.txt, as CMake's configure_file writes it.
# Usage: GenerateVersion.sh CMakeLists.txt Version.h.in > Version.h
set -eu
version=$(sed -n 's/^ *VERSION \([0-9][0-9.]*\)$/\1/p' "$1" | head -n 1)
if [ -z "$version" ]; then
  echo "GenerateVersion.sh: no 'VERSION x.y.z' line in $1" >&2
  exit 1
fi
sed "s/@PROJECT_VERSION@/$version/" "$2"

#!/usr/bin/env bash
# Builds the example module as its author would: a CMake project of its own that knows only
# the plug-in kit's folder, in a fresh build folder.
#
#   build_example.sh <example source folder> <kit folder> <build folder>
set -euo pipefail
source_dir=$1
kit_dir=$2
build_dir=$3

rm -rf "$build_dir"
# Nothing of the program's own build reaches the example: a clean environment for CMake.
env -u CFLAGS -u CXXFLAGS -u LDFLAGS -u CMAKE_PREFIX_PATH \
    cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" -DLunorPluginKit_DIR="$kit_dir"
cmake --build "$build_dir"
test -f "$build_dir/hello.dll"

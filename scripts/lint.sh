#!/usr/bin/env bash
# Fails on any file the formatter would change, on an include of src/ that the including
# file's target does not link, and on any clang-tidy finding. Needs the normal build
# (./test.sh makes it) for its compile commands, include rules and generated files.
set -euo pipefail
LUNOR_ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$LUNOR_ROOT"

# The build's "format" target (CMakeLists.txt) formats these same files in place.
echo "== Format check (clang-format)"
mapfile -t sources < <(git ls-files '*.c' '*.cpp' '*.h')
clang-format --dry-run -Werror "${sources[@]}"

echo "== Includes follow the links"
# A file includes a header of src/ only when its target links the target that builds that
# header's source (any target of the header's folder, for a header without a source).
# include-rules.txt (cmake/LunorIncludeRules.cmake) has a line for every source file: its path
# and the files of src/ its target links. A header goes by its source, else by every source in
# its folder and below.
python3 - build/include-rules.txt <<'PY'
import os, re, subprocess, sys
rules = {}
for line in open(sys.argv[1]):
    path, *linked = line.split()
    rules.setdefault(path, []).append(set(linked))
def linked_by_targets_of(path):
    stem, directory = os.path.splitext(path)[0], os.path.dirname(path) + "/"
    below = [links for p, sets in rules.items() if p.startswith(directory) for links in sets]
    return (rules.get(path) or rules.get(stem + ".cpp") or rules.get(stem + ".c")
            or [set().union(*below)])
include = re.compile(r'^\s*#\s*include\s*"((\w+)/[^"]+)\.h"', re.M)
files = subprocess.run(["git", "ls-files", "-z", "*.c", "*.cpp", "*.h"], capture_output=True,
                       text=True, check=True).stdout.split("\0")[:-1]
failed = False
for path in files:
    for name, folder in include.findall(open(path, encoding="utf-8", errors="replace").read()):
        if not os.path.isdir("src/" + folder):
            continue
        built = any(os.path.exists(f"src/{name}{ext}") for ext in (".cpp", ".c"))
        for linked in linked_by_targets_of(path):
            if name in linked or not built and any(n.startswith(folder + "/") for n in linked):
                continue
            print(f"{path}: includes {name}.h, but its target does not link "
                  + ("the target that builds it" if built else f"any target of {folder}/"))
            failed = True
sys.exit(failed)
PY

echo "== clang-tidy"
# The compile commands of the build without the GCC-only options clang does not know (clang
# has no code page 936 for string literals).
mkdir -p build/lint
python3 - build/compile_commands.json build/lint/compile_commands.json <<'PY'
import json, sys
commands = json.load(open(sys.argv[1]))
for entry in commands:
    entry["command"] = entry["command"].replace(" -fno-gnu-unique", "").replace(
        " -fexec-charset=GB18030", "")
json.dump(commands, open(sys.argv[2], "w"))
PY
# Every translation unit of ours; generated ones (moc) are left out.
run-clang-tidy -p build/lint -quiet -j "$(nproc)" \
    "^$LUNOR_ROOT/(src|tests|bench|pluginkit|operations|examples)/.*\.(c|cpp)$" \
    > build/lint/clang-tidy.log 2>&1 || {
    grep -E "(warning|error):" build/lint/clang-tidy.log | sort -u | head -50
    echo "clang-tidy found problems; the whole log is build/lint/clang-tidy.log" >&2
    exit 1
}
echo "clang-format, includes and clang-tidy: clean"

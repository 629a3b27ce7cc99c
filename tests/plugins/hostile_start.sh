#!/usr/bin/env bash
# The real program started from a program folder that interrupted copies, killed writes and
# other programs have damaged: modules cut short, a FIFO, a folder and a symbolic link loop
# named like modules, a 100 KB display name, a file name with a line break, 20,000 stale
# catalogue entries, leftovers of killed writes and a task list with lone CR line ends. It
# must start, show its window, run its tasks and end normally at SIGTERM, losing no task.
#
#   hostile_start.sh <program folder> <fixture plug-in folder>
#
# Runs under an X server (ctest starts it through xvfb-run).
set -u
source "$(dirname "$0")/../support/end_to_end.sh"

program_dir=$1
fixture_dir=$2

session=$(mktemp -d)
private_session "$session"

folder=$(mktemp -d)
plugins=$folder/程序功能
program_copy "$program_dir" "$folder"
cp "$fixture_dir/recorder.dll" "$plugins/"
for length in 1000 20000; do
    head -c $length "$fixture_dir/recorder.dll" > "$plugins/cut$length.dll"
done
mkfifo "$plugins/fifo.dll"
mkdir "$plugins/folder.dll"
ln -s loop.dll "$plugins/loop.dll"
cp "$fixture_dir/othername.dll" "$plugins/"
export LUNOR_FIXTURE_OTHER_NAME=$(head -c 102400 /dev/zero | tr '\0' x)
cp "$fixture_dir/recorder.dll" "$plugins/nl"$'\n'"name.dll"

{
    printf '[config]\r\nCB_save=1\r\n[Package]\r\n'
    seq -f 'Stale operation %g=gone.dll' 1 20000 | sed 's/$/\r/'
} > "$folder/CFG.dll"
printf 'half a file' > "$folder/CFG.dll.Ab12Cd"
printf 'half a file' > "$folder/mission.mss.x9Y8z7"
# Three rows with lone CR line ends; the first falls due at once.
printf '%s\r' '[1]' '1=A' '2=记录器' '3=first' '4=-' '5=保留' '6=0' '7=0' '8=0' 'bool=1' \
    '[2]' '1=A' '2=记录器' '3=second' '4=-' '5=保留' '6=100000' '7=100000' '8=0' 'bool=0' \
    '[3]' '1=A' '2=记录器' '3=third' '4=-' '5=保留' '6=100000' '7=100000' '8=0' 'bool=1' \
    | iconv -f UTF-8 -t GBK > "$folder/mission.mss"

"$folder/lunortime" &
pid=$!
log=$folder/fixture-log.txt
ran() { [ "$(count_lines "$log" $'\tRun\t')" -ge 1 ]; }
window_shown() { xdotool search --onlyvisible --name "Lunor" >/dev/null 2>&1; }
wait_for 30 window_shown || fail "no main window"
wait_for 20 ran || fail "the due task did not run"
kill -0 "$pid" 2>/dev/null || fail "the program ended by itself"
stop "$pid"
status=$?
[ $status -eq 0 ] || fail "exit status $status after SIGTERM"

catalogue=$(utf8 "$folder/CFG.dll" | sed -n '/^\[Package\]/,$p')
[ "$catalogue" = $'[Package]\n记录器=recorder.dll' ] || fail "catalogue: $(echo "$catalogue" | head -c 300)"
[ ! -e "$folder/CFG.dll.Ab12Cd" ] || fail "a stale temporary file of CFG.dll is left"
[ ! -e "$folder/mission.mss.x9Y8z7" ] || fail "a stale temporary file of mission.mss is left"

saved=$(utf8 "$folder/mission.mss")
[ "$(echo "$saved" | grep '^\[')" = $'[1]\n[2]\n[3]' ] || fail "saved rows: $saved"
[ "$(echo "$saved" | grep '^bool=')" = $'bool=0\nbool=0\nbool=1' ] || fail "saved states: $saved"
[ "$(echo "$saved" | grep '^3=')" = $'3=first\n3=second\n3=third' ] || fail "saved parameters: $saved"

rm -rf "$folder" "$session"
finish

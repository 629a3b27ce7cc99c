#!/usr/bin/env bash
# End-to-end tests of the real program: copies lunortime, its plug-in helper and libKelmu.so
# into a fresh program folder with the recorder plug-in, settings and a task list, starts it
# under a virtual X server and ends it with SIGTERM, as the system does at shutdown.
#
#   end_to_end.sh <program folder> <fixture plug-in folder> <version> <output folder>
#
# Runs under an X server (ctest starts it through xvfb-run). Screenshots of the main window
# and of the open confirmation box are left in the output folder.
set -u

program_dir=$1
fixture_dir=$2
version=$3
output_dir=$4

source "$(dirname "$0")/../support/end_to_end.sh"

make_folder() {
    local folder
    folder=$(mktemp -d)
    program_copy "$program_dir" "$folder"
    cp "$fixture_dir/recorder.dll" "$folder/程序功能/"
    echo "$folder"
}

mkdir -p "$output_dir"
session=$(mktemp -d)
private_session "$session"

# ---------------------------------------------------------------------------------------------
echo "== due tasks run, the list is saved at SIGTERM"
folder=$(make_folder)
gbk > "$folder/CFG.dll" <<'INI'
[config]
CB_save=1
INI
gbk > "$folder/mission.mss" <<'INI'
[1]
1=A - 倒计时方式
2=记录器
3=hello
4=剩余时间
5=保留
6=0
7=0
8=0
bool=1
[2]
1=A - 倒计时方式
2=记录器
3=参数二
4=剩余时间
5=删除
6=2
7=2
8=0
bool=1
[3]
1=A - 倒计时方式
2=记录器
3=
4=剩余时间
5=保留
6=100000
7=100000
8=0
bool=1
INI

case $(ldd "$folder/lunortime" | grep libKelmu) in
    *"$folder/libKelmu.so"*) ;;
    *) fail "libKelmu.so is not found beside the executable" ;;
esac

"$folder/lunortime" &
pid=$!
log=$folder/fixture-log.txt
runs_at_least() { [ "$(count_lines "$log" $'\tRun\t')" -ge "$1" ]; }
if ! wait_for 20 runs_at_least 2; then
    fail "the due tasks did not run"
fi
window=$(xdotool search --onlyvisible --name "Lunor" 2>/dev/null | head -n 1)
if [ -z "$window" ]; then
    fail "no main window"
else
    title=$(xdotool getwindowname "$window")
    [ "$title" = "Lunor定时系统 v$version" ] || fail "caption is '$title'"
    geometry=$(xdotool getwindowgeometry "$window" | grep Geometry)
    [ "$geometry" = "  Geometry: 690x330" ] || fail "window size: $geometry"
fi
sleep 1.2 # one more status bar refresh after the runs
import -window root "$output_dir/end_to_end_main_window.png" || fail "no screenshot"
kill -0 "$pid" 2>/dev/null || fail "the program ended by itself"
stop "$pid"
status=$?
[ $status -eq 0 ] || fail "exit status $status after SIGTERM"

runs=$(utf8 "$log" | grep $'\tRun\t')
expected_runs=$(printf 'recorder.dll\tRun\trefcount=1\tlength=5\tnul=yes\ttext=hello\nrecorder.dll\tRun\trefcount=1\tlength=6\tnul=yes\ttext=参数二')
[ "$runs" = "$expected_runs" ] || fail "runs recorded: $runs"

saved=$(utf8 "$folder/mission.mss")
sections=$(echo "$saved" | grep '^\[')
[ "$sections" = $'[1]\n[3]' ] || fail "saved sections: $sections"
first_row=$'[1]\n1=A - 倒计时方式\n2=记录器\n3=hello\n4=剩余时间\n5=保留\n6=0\n7=0\n8=0\nbool=0\n'
[[ "$saved" == *"$first_row"* ]] || fail "first row not saved as stopped: $saved"
counter=$(echo "$saved" | sed -n '/^\[3\]/,$p' | sed -n 's/^6=//p')
if [ -z "$counter" ] || [ "$counter" -ge 100000 ] || [ "$counter" -lt 99900 ]; then
    fail "third row's counter after the run: '$counter'"
fi
echo "$saved" | sed -n '/^\[3\]/,$p' | grep -q '^bool=1$' || fail "third row not armed"
rm -rf "$folder"

# ---------------------------------------------------------------------------------------------
echo "== SIGTERM while the confirmation box is open"
folder=$(make_folder)
gbk > "$folder/CFG.dll" <<'INI'
[config]
CB_ok=1
CB_save=1
INI
gbk > "$folder/mission.mss" <<'INI'
[1]
1=A - 倒计时方式
2=记录器
3=x
4=剩余时间
5=保留
6=0
7=0
8=0
bool=1
INI
"$folder/lunortime" &
pid=$!
log=$folder/fixture-log.txt
box_open() { xdotool search --onlyvisible --name "确认执行" >/dev/null 2>&1; }
if ! wait_for 20 box_open; then
    fail "no confirmation box"
fi
sleep 1.5 # ticks go on behind the box
import -window root "$output_dir/end_to_end_confirmation.png" || fail "no screenshot"
config_before=$(md5sum < "$folder/CFG.dll")
stop "$pid"
status=$?
[ $status -eq 0 ] || fail "exit status $status after SIGTERM during the box"
[ "$(count_lines "$log" $'\tRun\t')" -eq 0 ] || fail "a run happened: $(utf8 "$log")"
[ "$(md5sum < "$folder/CFG.dll")" = "$config_before" ] || fail "CFG.dll written at the end"
saved=$(utf8 "$folder/mission.mss")
echo "$saved" | grep -q '^bool=0$' || fail "the row was not saved as stopped: $saved"
rm -rf "$folder"

# ---------------------------------------------------------------------------------------------
echo "== kill -9 a second or more after adding, running, deleting and stopping rows"
# Each change is made through the main window; the program is then killed at a random moment
# more than a second later and started again from what it left on disk.
folder=$(make_folder)
gbk > "$folder/CFG.dll" <<'INI'
[config]
CB_save=1
INI
log=$folder/fixture-log.txt
main_window() { xdotool search --onlyvisible --name "Lunor" 2>/dev/null | head -n 1; }
main_window_shown() { [ -n "$(main_window)" ]; }
start_program() {
    "$folder/lunortime" &
    pid=$!
    if ! wait_for 20 main_window_shown; then
        fail "no main window"
        return 1
    fi
    window=$(main_window)
    # Until it stands at its size and place, a click may land elsewhere.
    full_size() { xdotool getwindowgeometry "$window" 2>/dev/null | grep -q 'Geometry: 690x330'; }
    wait_for 10 full_size || fail "the main window does not get its size"
    sleep 0.5
}
click_at() { xdotool mousemove --window "$window" "$1" "$2" click --repeat "${3:-1}" --delay 120 1; }
add_row() { # <hours> <seconds>
    click_at 272 43
    xdotool key ctrl+a
    xdotool type "$1"
    click_at 272 113
    xdotool key ctrl+a
    xdotool type "$2"
    click_at 604 44 # 添加记录
}
kill_later() { # a random moment between 1.1 and 1.9 seconds from now
    sleep "1.$((RANDOM % 9 + 1))"
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
}
sections() { utf8 "$folder/mission.mss" | grep '^\[' | tr -d '\n'; }
armed() { # <section>: its "bool" value
    utf8 "$folder/mission.mss" | sed -n "/^\[$1\]/,/^bool=/p" | sed -n 's/^bool=//p'
}
runs() { count_lines "$log" $'\tRun\t'; }

if start_program; then
    add_row 999 0
    add_row 999 0
    kill_later
    [ "$(sections)" = "[1][2]" ] || fail "after adding two rows and kill -9: $(sections)"
    [ "$(armed 1)$(armed 2)" = "11" ] || fail "added rows not armed after kill -9"
fi
if start_program; then
    add_row 0 1 # due in a second
    ran_once() { [ "$(runs)" -ge 1 ]; }
    wait_for 10 ran_once || fail "the due row did not run"
    kill_later
    [ "$(sections)" = "[1][2][3]" ] || fail "after running a row and kill -9: $(sections)"
    [ "$(armed 3)" = "0" ] || fail "the row that ran is armed again after kill -9"
fi
if start_program; then
    sleep 1.5
    [ "$(runs)" -eq 1 ] || fail "a row that ran before the kill ran again: $(runs) runs"
    click_at 76 199 # the first row
    click_at 604 74 # 删除记录
    kill_later
    [ "$(sections)" = "[2][3]" ] || fail "after deleting a row and kill -9: $(sections)"
fi
if start_program; then
    click_at 76 199 2 # a double-click stops the first row
    import -window root "$output_dir/end_to_end_before_kill.png" || fail "no screenshot"
    kill_later
    [ "$(sections)" = "[2][3]" ] || fail "after stopping a row and kill -9: $(sections)"
    [ "$(armed 2)" = "0" ] || fail "the stopped row is armed again after kill -9"
fi
if start_program; then
    sleep 1.5
    stop "$pid" || fail "exit status $? after SIGTERM"
    [ "$(runs)" -eq 1 ] || fail "runs after all restarts: $(runs)"
    [ "$(sections)" = "[2][3]" ] || fail "at the end: $(sections)"
fi
rm -rf "$folder"

rm -rf "$session"
finish

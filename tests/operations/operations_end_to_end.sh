#!/usr/bin/env bash
# The shipped operations and the kit's example module in the real program: a fresh program
# folder as the build makes it (the shipped modules in "程序功能") plus the example module;
# the operations list in its order, and due tasks of the example, the notification and the
# screen lock run by the program against fake desktop services on a private bus.
#
#   operations_end_to_end.sh <program folder> <example module> <fake_desktop.py> <output folder>
#
# Runs under an X server (ctest starts it through xvfb-run).
set -u

program_dir=$1
example_module=$2
fake_desktop=$3
output_dir=$4

source "$(dirname "$0")/../support/end_to_end.sh"

mkdir -p "$output_dir"
work=$(mktemp -d)
private_session "$work"

start_private_bus "$work"
# The login manager's fake lives on the same private bus.
export DBUS_SYSTEM_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS
start_fake_desktop "$fake_desktop" "$work" login1 notifications

folder=$work/LunorTime
mkdir -p "$folder"
program_copy "$program_dir" "$folder"
cp -r "$program_dir/程序功能/." "$folder/程序功能/"
rm -f "$folder/程序功能/"recorder.dll
cp "$example_module" "$folder/程序功能/"
gbk > "$folder/mission.mss" <<'INI'
[1]
1=A - 倒计时方式
2=问候
3=第一个 "任务"
4=剩余时间
5=保留
6=1
7=1
8=0
bool=1
[2]
1=A - 倒计时方式
2=桌面通知
3="到点了 \"下班\"" 关灯\n锁门
4=剩余时间
5=保留
6=1
7=1
8=0
bool=1
[3]
1=A - 倒计时方式
2=锁定屏幕
3=锁定屏幕
4=剩余时间
5=保留
6=2
7=2
8=0
bool=1
INI
gbk > "$folder/CFG.dll" <<'INI'
[config]
CB_save=1
INI

"$folder/lunortime" > "$work/program.log" 2>&1 &
pid=$!
echo "== the operations list, due tasks of the example, a notification and the screen lock"
locked() { grep -q "LockSession" "$work/calls.log"; }
wait_for 20 locked || fail "the screen lock did not run"
sleep 0.5
import -window root "$output_dir/operations_end_to_end.png" || fail "no screenshot"
stop "$pid" || fail "exit status $? after SIGTERM"

catalogue=$(utf8 "$folder/CFG.dll" | sed -n '/^\[Package\]/,/^\[/p' | grep '=')
expected=$'提醒消息=10-reminder.dll\n桌面通知=20-notification.dll\n播放声音=25-sound.dll\n运行程序=30-run.dll\n打开文件或网址=40-open.dll\n锁定屏幕=50-lock.dll\n关机、重启、待机或注销=60-power.dll\n问候=hello.dll'
[ "$catalogue" = "$expected" ] || fail "catalogue: $catalogue"

hello=$(utf8 "$folder/hello.txt")
[[ "$hello" == *' 第一个 "任务"' ]] || fail "the example module wrote: '$hello'"
calls=$(cat "$work/calls.log")
expected_calls=$'Notifications.Notify \'Lunor定时系统\' 0 \'lunortime\' \'到点了 "下班"\' \'关灯\\n锁门\' [] {} -1\nLogin1.LockSession \'auto\''
[ "$calls" = "$expected_calls" ] || fail "calls: $calls"

# ---------------------------------------------------------------------------------------------
echo "== the program ends at SIGTERM while a reminder window waits"
rm -f "$folder/mission.mss" "$folder/hello.txt"
gbk > "$folder/mission.mss" <<'INI'
[1]
1=A - 倒计时方式
2=提醒消息
3=该休息了
4=剩余时间
5=保留
6=1
7=1
8=0
bool=1
INI
"$folder/lunortime" >> "$work/program.log" 2>&1 &
pid=$!
reminder_open() { xdotool search --onlyvisible --name "Lunor定时系统 - 提醒" >/dev/null 2>&1; }
wait_for 20 reminder_open || fail "no reminder window"
import -window root "$output_dir/operations_end_to_end_reminder.png" || fail "no screenshot"
stop "$pid"
status=$?
[ $status -eq 0 ] || fail "exit status $status after SIGTERM during the reminder"
utf8 "$folder/mission.mss" | grep -q '^bool=0$' || fail "the reminder's row was not saved as stopped"

wait_for 3 no_helpers_of "$folder" || fail "the reminder's helper outlived the program"

# ---------------------------------------------------------------------------------------------
echo "== a module's parameter dialog belongs to the main window and takes the keys"
rm -f "$folder/mission.mss"
"$folder/lunortime" >> "$work/program.log" 2>&1 &
pid=$!
main_window() { xdotool search --onlyvisible --name "Lunor定时系统 v" 2>/dev/null | head -n 1; }
has_main_window() { [ -n "$(main_window)" ]; }
wait_for 20 has_main_window || fail "no main window"
main=$(main_window)
# "添加记录" with the first operation, "提醒消息", selected (no window manager: the window is at
# the screen's origin).
dialog_window() { xdotool search --onlyvisible --name "提醒消息 - 参数" 2>/dev/null | head -n 1; }
has_dialog() { [ -n "$(dialog_window)" ]; }
# A window just mapped on a busy machine may not take the first click yet: click again, once a
# second, until the dialog is there.
click_add() {
    xdotool mousemove --window "$main" 604 44 click 1
    wait_for 1 has_dialog
}
wait_for 20 click_add || fail "no parameter dialog"
dialog=$(dialog_window)
owner=$(xprop -id "$dialog" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*# //p')
[ "$owner" = "$(printf '0x%x' "$main")" ] || fail "the dialog belongs to '$owner', not to the main window"
# The dialog takes the keyboard focus some moment after it is shown, and the keys reach the dialog
# of the helper process.
focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
wait_for 10 focused "$dialog" || fail "the dialog did not take the keyboard focus (focus: $(xdotool getwindowfocus 2>/dev/null), main window: $main)"
xdotool type --delay 20 "ok"
# A careless second click on "添加记录" while the dialog is open opens no second one.
xdotool mousemove --window "$main" 604 44 click 1
sleep 1
dialogs=$(xdotool search --onlyvisible --name "提醒消息 - 参数" 2>/dev/null | wc -l)
[ "$dialogs" -eq 1 ] || fail "$dialogs parameter dialogs after a second click"
# The click may have given the main window the focus: a click on the dialog takes it back, as the
# user would, and the text typed is still there. Tab to OK, Enter.
xdotool mousemove --window "$dialog" 5 5 click 1
wait_for 10 focused "$dialog" || fail "a click on the dialog did not give it the keyboard focus"
xdotool key Tab Return
dialog_closed() { ! has_dialog; }
wait_for 10 dialog_closed || fail "the dialog did not close"
import -window root "$output_dir/operations_end_to_end_parameter.png" || fail "no screenshot"
stop "$pid" || fail "exit status $? after SIGTERM"
rows=$(utf8 "$folder/mission.mss" | grep -c '^2=提醒消息$')
[ "$rows" -eq 1 ] || fail "$rows tasks added: $(utf8 "$folder/mission.mss")"

kill "$fake_pid" "$bus_pid" 2>/dev/null
wait "$fake_pid" "$bus_pid" 2>/dev/null
rm -rf "$work"
finish

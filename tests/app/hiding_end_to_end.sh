#!/usr/bin/env bash
# The ways back to a hidden main window, with the real program under a virtual X server and
# real X events: the tray icon in a real notification area (Debian's trayer, which embeds the
# icon as an XEmbed client), the Ctrl+letter hot key grabbed on the X server, a second start
# of the program, and the hot key through a fake desktop portal on a private session bus.
#
#   hiding_end_to_end.sh <program folder> <fake_desktop.py> <output folder>
#
# Runs under an X server (ctest starts it through xvfb-run). Screenshots are left in the
# output folder.
set -u

program_dir=$1
fake_desktop=$2
output_dir=$3

source "$(dirname "$0")/../support/end_to_end.sh"

make_folder() { # <settings, UTF-8>
    local folder
    folder=$(mktemp -d)
    program_copy "$program_dir" "$folder"
    printf '%s\n' "$1" | gbk > "$folder/CFG.dll"
    echo "$folder"
}

mkdir -p "$output_dir"
runtime_dir=$(mktemp -d) # private (0700), as Qt wants it
export XDG_RUNTIME_DIR=$runtime_dir
export QT_QPA_PLATFORM=xcb XDG_SESSION_TYPE=x11
unset WAYLAND_DISPLAY
# No session bus: the tray icon is an XEmbed client of trayer, not a StatusNotifierItem.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime_dir/no-bus"
trayer_pid=
bus_pid=
fake_pid=

# Our top-level windows on the screen, one line each: id, size and place ("690x330+0+0").
# The tray icon's window is embedded in trayer's panel and so no top-level window.
our_windows() {
    local id geometry
    xwininfo -root -children | grep '"Lunor定时系统 v' | awk '{ print $1, $(NF - 1) }' |
        while read -r id geometry; do
            xwininfo -id "$id" | grep -q 'Map State: IsViewable' && echo "$id $geometry"
        done
}
# The main window's id when it is on the screen.
main_window() { our_windows | awk '$2 ~ /^690x330[+]/ { print $1; found = 1 } END { exit !found }'; }
main_shown() { main_window >/dev/null; }
main_hidden() { ! main_shown; }

# The tray icon: a 22x22 window of ours embedded in trayer's panel; "+x+y" on the screen.
tray_icon() { xwininfo -root -tree | grep '"Lunor定时系统 v.*22x22+0+0' | awk '{ print $NF }'; }
tray_shown() { [ -n "$(tray_icon)" ]; }
tray_gone() { [ -z "$(tray_icon)" ]; }
# A click (xdotool's button number and repeat count) at the middle of the tray icon.
click_tray() { # <button> <clicks>
    local at x y
    at=$(tray_icon)
    x=$(echo "$at" | cut -d+ -f2)
    y=$(echo "$at" | cut -d+ -f3)
    xdotool mousemove $((x + 11)) $((y + 11)) click --repeat "$2" --delay 80 "$1"
}

# A click on the button "隐藏程序" (the group "操作" at 528,8; the button at 16,84, 121x25).
click_hide() {
    local window x y
    window=$(main_window) || return 1
    eval "$(xdotool getwindowgeometry --shell "$window")"
    x=$((X + 528 + 16 + 60))
    y=$((Y + 8 + 84 + 12))
    xdotool mousemove "$x" "$y" click 1
}

# start_program <settings>: a new program folder with these settings and the program started
# from it; sets $folder and $pid.
start_program() {
    folder=$(make_folder "$1")
    "$folder/lunortime" &
    pid=$!
}

# end_program: the program ends on SIGTERM with status 0; its folder goes.
end_program() {
    stop "$pid" || fail "exit status $? after SIGTERM"
    rm -rf "$folder"
}

start_trayer() {
    trayer --edge top --align right --widthtype pixel --width 120 --height 24 &
    trayer_pid=$!
    wait_for 10 sh -c 'xwininfo -root -tree | grep -q "\"panel\""' || fail "trayer did not start"
}

# How many processes run the program of a folder.
processes_of() { pgrep -c -f -- "^$1/lunortime" || true; }

# ---------------------------------------------------------------------------------------------
echo "== tray: a hidden start shows the icon, a double-click brings the window back"
start_trayer
start_program $'[config]\nCB_hidewindow=1'
wait_for 15 tray_shown || fail "no tray icon at a hidden start"
main_hidden || fail "the window is shown at a hidden start"
import -window root "$output_dir/hiding_tray_icon.png" || fail "no screenshot"

click_tray 1 2
wait_for 5 main_shown || fail "a double-click on the icon did not show the window"
wait_for 5 tray_gone || fail "the icon stayed after the double-click"
sleep 0.5 # one paint of the status bar
import -window root "$output_dir/hiding_window_back.png" || fail "no screenshot"

echo "== tray: \"隐藏程序\" hides the window and shows the icon again"
click_hide || fail "no window to hide"
wait_for 5 main_hidden || fail "\"隐藏程序\" did not hide the window"
wait_for 5 tray_shown || fail "no icon after hiding"

echo "== tray: a new notification area gets the icon again"
kill -TERM "$trayer_pid"
wait "$trayer_pid" 2>/dev/null
start_trayer
wait_for 10 tray_shown || fail "the icon did not come back to a new notification area"

echo "== tray: the menu entry \"显示窗口\" brings the window back"
# The tray icon's menu: a window of ours that is neither the main window nor Qt's 1x1 helper.
menu_geometry() { our_windows | awk '$2 !~ /^(690x330|1x1)[+]/ { print $2; found = 1 } END { exit !found }'; }
menu_open() { menu_geometry >/dev/null; }
# An icon just embedded in a new notification area may not take a click yet: a slow program
# (the sanitizer build) gets a few right clicks, one a second.
right_click_opens_menu() { click_tray 3 1 && wait_for 1 menu_open; }
if wait_for 6 right_click_opens_menu; then
    import -window root "$output_dir/hiding_tray_menu.png" || fail "no screenshot"
    # The menu's one entry fills it: a click at its middle.
    IFS='x+' read -r width height x y <<< "$(menu_geometry | head -n 1)"
    xdotool mousemove $((x + width / 2)) $((y + height / 2)) click 1
    wait_for 5 main_shown || fail "\"显示窗口\" did not show the window"
    wait_for 5 tray_gone || fail "the icon stayed after \"显示窗口\""
else
    import -window root "$output_dir/hiding_tray_no_menu.png"
    fail "no menu on a right click at the icon"
fi
end_program

# ---------------------------------------------------------------------------------------------
echo "== hot key: Ctrl+K shows a hidden window, Ctrl+Shift+K and Ctrl+J do not"
start_program $'[config]\nCB_hidewindow=1\nCB_icohide=1\nhotkey=K'
# Pressed until the program has started and grabbed the key.
press_until_shown() {
    xdotool key ctrl+k
    main_shown
}
wait_for 15 press_until_shown || fail "Ctrl+K did not show the window"
tray_gone || fail "a tray icon although the hot key is the way back"
sleep 0.5
import -window root "$output_dir/hiding_hot_key.png" || fail "no screenshot"

click_hide || fail "no window to hide"
wait_for 5 main_hidden || fail "\"隐藏程序\" did not hide the window"
sleep 0.5
tray_gone || fail "a tray icon after hiding with the hot key as the way back"
xdotool key ctrl+shift+k
xdotool key ctrl+j
xdotool key k
sleep 1
main_hidden || fail "another combination showed the window"
xdotool key ctrl+k
wait_for 5 main_shown || fail "Ctrl+K did not show the window a second time"
end_program

# ---------------------------------------------------------------------------------------------
echo "== second start: the running program shows its window, the second start exits with 0"
start_program $'[config]\nCB_hidewindow=1'
wait_for 15 tray_shown || fail "no tray icon at a hidden start"
"$folder/lunortime"
status=$?
[ $status -eq 0 ] || fail "the second start ended with status $status"
wait_for 5 main_shown || fail "the second start did not show the running program's window"
wait_for 5 tray_gone || fail "the icon stayed after the second start showed the window"
[ "$(processes_of "$folder")" -eq 1 ] || fail "$(processes_of "$folder") programs run from the folder"
kill -0 "$pid" 2>/dev/null || fail "the first program ended"
import -window root "$output_dir/hiding_second_start.png" || fail "no screenshot"

"$folder/lunortime"
status=$?
[ $status -eq 0 ] || fail "a start while the window is shown ended with status $status"
[ "$(processes_of "$folder")" -eq 1 ] || fail "$(processes_of "$folder") programs after a start while shown"

echo "== second start: a program that does not answer keeps the folder"
kill -STOP "$pid"
"$folder/lunortime" 2> "$runtime_dir/stderr"
status=$?
[ $status -eq 1 ] || fail "a start beside a stopped program ended with status $status"
grep -q "does not answer" "$runtime_dir/stderr" || fail "no message: $(cat "$runtime_dir/stderr")"
[ "$(processes_of "$folder")" -eq 1 ] || fail "a second program runs beside a stopped one"
kill -CONT "$pid"

echo "== second start: a killed program leaves nothing that keeps the next start out"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
printf '[config]\nCB_hidewindow=0\n' | gbk > "$folder/CFG.dll"
"$folder/lunortime" &
pid=$!
wait_for 15 main_shown || fail "no start after the program was killed"
"$folder/lunortime"
status=$?
[ $status -eq 0 ] || fail "the second start after a kill ended with status $status"
[ "$(processes_of "$folder")" -eq 1 ] || fail "$(processes_of "$folder") programs after a kill"

echo "== second start: another folder is another program"
other=$(make_folder $'[config]\nCB_hidewindow=1')
"$other/lunortime" &
other_pid=$!
sleep 1
kill -0 "$other_pid" 2>/dev/null || fail "the program of another folder did not run"
stop "$other_pid" || fail "exit status $? after SIGTERM"
stop "$pid" || fail "exit status $? after SIGTERM"
rm -rf "$folder" "$other"
kill -TERM "$trayer_pid"
wait "$trayer_pid" 2>/dev/null

# ---------------------------------------------------------------------------------------------
echo "== Wayland session: the portal's Activated signal shows the hidden window"
start_private_bus "$runtime_dir"
export XDG_SESSION_TYPE=wayland
calls=$runtime_dir/calls.log
trigger=$runtime_dir/activate
start_fake_desktop "$fake_desktop" "$runtime_dir" --trigger-file "$trigger" portal

start_program $'[config]\nCB_hidewindow=1\nCB_icohide=1\nhotkey=K'
bound() { grep -q "BindShortcuts.*'preferred_trigger': 'CTRL+k'" "$calls"; }
wait_for 15 bound || fail "no shortcut Ctrl+K bound at the portal: $(cat "$calls")"
sleep 0.5
main_hidden || fail "the window is shown at a hidden start"
touch "$trigger"
wait_for 10 main_shown || fail "the portal's Activated signal did not show the window"
import -window root "$output_dir/hiding_portal_activated.png" || fail "no screenshot"
end_program

kill -TERM "$fake_pid" "$bus_pid"
wait "$fake_pid" "$bus_pid" 2>/dev/null
rm -rf "$runtime_dir"
finish

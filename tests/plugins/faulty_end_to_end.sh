#!/usr/bin/env bash
# The real program with modules that crash, end their process or never return, in Run and
# while loading: the program keeps its second-by-second pass (a loop task of a good module
# goes on running), saves the faulty one-time tasks as stopped, ends with status 0 at SIGTERM
# and runs none of them again after a restart.
#
#   faulty_end_to_end.sh <program folder> <fixture plug-in folder>
#
# Runs under an X server (ctest starts it through xvfb-run).
set -u

program_dir=$1
fixture_dir=$2

source "$(dirname "$0")/../support/end_to_end.sh"

work=$(mktemp -d)
private_session "$work"

folder=$work/LunorTime
mkdir -p "$folder"
program_copy "$program_dir" "$folder"
for module in recorder faulty-run-crash faulty-run-exit faulty-run-hang faulty-load-crash \
    faulty-load-hang; do
    cp "$fixture_dir/$module.dll" "$folder/程序功能/"
done
gbk > "$folder/CFG.dll" <<'INI'
[config]
CB_save=1
INI
# A loop task of the recorder every second, and a one-time task of each module that fails in
# Run, due two seconds after the start.
{
    printf '[1]\n1=A - 循环方式\n2=记录器\n3=loop\n4=剩余时间\n5=\n6=1\n7=1\n8=2\nbool=1\n'
    number=2
    for fault in run-crash run-exit run-hang; do
        printf '[%s]\n1=A - 倒计时方式\n2=Faulty %s\n3=\n4=剩余时间\n5=保留\n6=2\n7=2\n8=0\nbool=1\n' \
            "$number" "$fault"
        number=$((number + 1))
    done
} | gbk > "$folder/mission.mss"

log=$folder/fixture-log.txt
loop_runs() { count_lines "$log" $'recorder.dll\tRun'; }
faulty_runs() { count_lines "$log" $'faulty-run-.*\tRun'; }

echo "== the faults cost only their own tasks"
"$folder/lunortime" &
pid=$!
all_faulty_ran() { [ "$(faulty_runs)" -ge 3 ]; }
wait_for 20 all_faulty_ran || fail "the faulty tasks did not all run: $(cat "$log" 2>/dev/null)"
before=$(loop_runs)
sleep 4
after=$(loop_runs)
[ "$after" -ge $((before + 2)) ] || fail "the loop task stopped running: $before, then $after runs"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
[ "$(helpers_of "$folder")" -ge 1 ] || fail "no helper waits in the Run that never returns"
started=$SECONDS
stop "$pid"
status=$?
[ $status -eq 0 ] || fail "exit status $status after SIGTERM"
[ $((SECONDS - started)) -le 3 ] || fail "SIGTERM took $((SECONDS - started)) s"
wait_for 3 no_helpers_of "$folder" || fail "a helper outlived the program"

saved=$(utf8 "$folder/mission.mss")
for number in 2 3 4; do
    echo "$saved" | sed -n "/^\[$number\]/,/^bool/p" | grep -q '^bool=0$' ||
        fail "faulty task $number not saved as stopped: $saved"
done
echo "$saved" | sed -n '/^\[1\]/,/^bool/p' | grep -q '^bool=1$' || fail "the loop task was stopped"

echo "== after a restart nothing runs twice"
faulty_before=$(faulty_runs)
loop_before=$(loop_runs)
"$folder/lunortime" &
pid=$!
# The start waits out the module whose loading never finishes, once.
loop_ran_twice() { [ "$(loop_runs)" -ge $((loop_before + 2)) ]; }
wait_for 15 loop_ran_twice || fail "the loop task did not run after the restart"
sleep 2
[ "$(faulty_runs)" -eq "$faulty_before" ] || fail "a faulty task ran again: $(cat "$log")"
stop "$pid"
status=$?
[ $status -eq 0 ] || fail "exit status $status after SIGTERM (restart)"

rm -rf "$work"
finish

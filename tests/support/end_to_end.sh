# Helpers of the end-to-end scripts; sourced. fail counts into $failures, finish reports.
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Exit status of the script: 1 after any failure.
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures failure(s)" >&2
        exit 1
    fi
    echo "all passed"
}

# wait_for <seconds> <command...>: true as soon as the command succeeds.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.2
    done
}

# Text as the program keeps it (code page 936, CR LF), and back.
gbk() { sed 's/$/\r/' | iconv -f UTF-8 -t GBK; }
utf8() { iconv -f GBK -t UTF-8 "$1" | tr -d '\r'; }

count_lines() { # <file> <pattern>
    if [ -f "$1" ]; then grep -c -- "$2" "$1"; else echo 0; fi
}

# program_copy <program folder> <folder>: the executable, its plug-in helper and libKelmu.so
# copied into the folder, with an empty plug-in folder beside them.
program_copy() {
    cp "$1/lunortime" "$1/lunortime-plugin-host" "$1/libKelmu.so" "$2/"
    mkdir -p "$2/程序功能"
}

# helpers_of <program folder>: how many plug-in helper processes of that folder's program run.
# A helper ends by the signal it gets when its program dies, some moment after the program: wait
# for "no_helpers_of" rather than look once.
helpers_of() { pgrep -f "^$1/lunortime-plugin-host" | wc -l; }
no_helpers_of() { [ "$(helpers_of "$1")" -eq 0 ]; }

# private_session <folder>: the program's session kept inside the folder (a runtime folder of
# mode 0700, as Qt wants it, and a home), with no settings of the fixture modules inherited.
private_session() {
    export XDG_RUNTIME_DIR=$1/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    export HOME=$1/home
    mkdir -p "$HOME"
    local name
    for name in $(compgen -e LUNOR_FIXTURE_); do
        unset "$name"
    done
}

# stop <pid>: SIGTERM, then the exit status (124 when it did not end within 10 seconds).
stop() {
    kill -TERM "$1"
    local deadline=$((SECONDS + 10))
    while kill -0 "$1" 2>/dev/null; do
        if [ $SECONDS -ge $deadline ]; then
            kill -KILL "$1"
            wait "$1"
            return 124
        fi
        sleep 0.1
    done
    wait "$1"
}

# start_private_bus <folder>: a dbus-daemon of its own as the session bus, its address file in
# the folder; sets $bus_pid and exports DBUS_SESSION_BUS_ADDRESS.
start_private_bus() {
    local out=$1/bus-address
    dbus-daemon --session --nofork --print-address=1 > "$out" &
    bus_pid=$!
    wait_for 10 test -s "$out" || fail "no private bus"
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$out")
    export DBUS_SESSION_BUS_ADDRESS
}

# start_fake_desktop <fake_desktop.py> <folder> <arguments...>: the fake desktop services on
# the session bus, their calls logged to <folder>/calls.log; sets $fake_pid.
start_fake_desktop() {
    local script=$1 out=$2/fake.out
    /usr/bin/python3 "$script" --log "$2/calls.log" "${@:3}" > "$out" &
    fake_pid=$!
    wait_for 10 grep -q ready "$out" || fail "the fake desktop services did not start"
}

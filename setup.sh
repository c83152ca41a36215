#!/usr/bin/env bash
# One-step set-up for a fresh Debian 12 machine (run as root; safe to run again).
#   ./setup.sh run    install packages, build, start the installer window
#   ./setup.sh run wine   the same, with the demo's "Nuvato ERP" setup a Windows program
#                         that the installer runs through wine
#   ./setup.sh test   install packages, build, run every test through CTest
set -euo pipefail
cd "$(dirname "$0")"
here=$(pwd)

packages=(
  cmake ninja-build g++ pkg-config git
  # the linker of every program (several times faster than ld)
  mold
  qt6-base-dev libqt6sql6-sqlite
  libcurl4-openssl-dev libssl-dev
  nlohmann-json3-dev libpugixml-dev libzip-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  xvfb xauth fonts-liberation zip unzip
  # xwininfo: a test waits for a window to show on a virtual display
  x11-utils
  # compound files and workbook streams: oracles of the tests, fuzzing with clang
  python3-olefile libgsf-bin python3-xlwt python3-xlrd python3-msoffcrypto-tool
  # the workbook read benchmark measures against catdoc's xls2csv and libfreexl
  catdoc libfreexl-dev
  libxlsxwriter-dev
  libreoffice-calc-nogui libreoffice-script-provider-python clang libclang-rt-14-dev
  # the grid's office automation drives Calc through UNO with the office's C++ SDK
  libreoffice-dev
  # the workbook export benchmark asks an office started before its runs through UNO
  python3-uno
  # version resources: an independent PE reader that checks our PE fixtures
  python3-pefile
  # Turkish locale for the locale tests; Python's codecs and hashes as test oracles
  locales-all python3
  # script engine: Free Pascal as the corpus oracle, Lua beside the benchmarks, dll calls
  fp-compiler lua5.4 libffi-dev
  # the web-service cipher's oracle in the tests
  openssl
  # the download benchmark measures against the curl program
  curl
  # the benchmarks read a whole process's own peak memory from GNU time
  time
  # SQL Server through Qt's ODBC driver and FreeTDS; SQLite's column catalogue
  libqt6sql6-odbc tdsodbc unixodbc libsqlite3-dev
  # the temporary-table tests read their SQLite files back with the sqlite3 program
  sqlite3
  # Firebird: client library and headers, the embedded engine, isql-fb for the test
  # fixtures, the server the tests start on 127.0.0.1, Qt's driver as benchmark anchor
  libfbclient2 firebird-dev firebird3.0-server-core firebird3.0-utils firebird3.0-server libqt6sql6-ibase
  # general services: ICU's spellout as the words oracle, CUPS for spooling (and the
  # scheduler its test starts), an SMTP server for the mail tests, a bar-code reader,
  # ImageMagick to check pictures, xdg-mime for the default programs
  libicu-dev libcups2-dev cups-daemon cups-client python3-aiosmtpd zbar-tools imagemagick xdg-utils
  # the installer's Windows road: wine runs Windows setups, mingw-w64 builds the demo's
  # Windows setup; Qt's Turkish texts for the standard buttons
  wine wine64 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 qt6-translations-l10n
  # the grid's list report: its PDF pages read back by poppler's pdftotext and pdfinfo
  poppler-utils
  # the graph reports' chart form
  qt6-charts-dev
  # Windows metafile pictures (.wmf) drawn by libwmf
  libwmf-dev
)

install_packages() {
  local missing=() status name
  # One query for the whole list: a query per package takes seconds on a busy machine.
  local -A installed=()
  while read -r status name; do
    if [ "$status" = installed ]; then installed[$name]=1; fi
  done < <(dpkg-query -W -f='${db:Status-Status} ${Package}\n' "${packages[@]}" 2>/dev/null || true)
  for p in "${packages[@]}"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # No service starts while installing (the Firebird server's would listen on every
    # interface); the tests start their own servers on 127.0.0.1.
    local own_policy= rc=0
    if [ ! -e /usr/sbin/policy-rc.d ]; then
      printf '#!/bin/sh\nexit 101\n' > /usr/sbin/policy-rc.d
      chmod +x /usr/sbin/policy-rc.d
      own_policy=1
    fi
    apt-get install -y -qq "${missing[@]}" || rc=$?
    if [ -n "$own_policy" ]; then rm -f /usr/sbin/policy-rc.d; fi
    [ "$rc" -eq 0 ] || return "$rc"
    # Nor does it start with the machine.
    if [ -e /lib/systemd/system/firebird3.0.service ]; then
      deb-systemd-helper disable firebird3.0.service >/dev/null 2>&1 || true
    fi
  fi
}

jobs=$(nproc)

# build [cmake options...]: configures and builds the default preset.
build() {
  cmake --preset default "$@" >/dev/null
  cmake --build --preset default -j "$jobs"
}

# run_fuzzers <run.sh...>: builds every target first, one after another with all cores,
# then runs them $jobs at a time; fails when any of them fails.
run_fuzzers() {
  local script pids=() failed=0
  for script in "$@"; do
    FUZZ_BUILD_ONLY=1 "$script"
  done
  for script in "$@"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || failed=1; done
    FUZZ_SKIP_BUILD=1 "$script" > "build/$(echo "$script" | tr / _).log" 2>&1 &
  done
  while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n || failed=1; done
  for script in "$@"; do
    tail -n 20 "build/$(echo "$script" | tr / _).log"
  done
  return "$failed"
}

case "${1:-}" in
  run)
    # Said before installing and building, which take minutes: without a display the
    # window could not open at the end of them.
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
      echo "There is no display here (DISPLAY is not set)." >&2
      echo "Run the window, with its demo servers, on a virtual display instead:  xvfb-run -a ./setup.sh run" >&2
      if ! command -v xvfb-run >/dev/null; then
        echo "(xvfb-run comes with the packages xvfb and xauth: apt-get install xvfb xauth)" >&2
      fi
      exit 2
    fi
    install_packages
    build
    exe="$here/build/installer/ninstl"
    # The demo: a family folder with a copy of the installer, the demo control-panel
    # server (plain setup programs), a file server (zip packages) and the demo web
    # service, all on 127.0.0.1 and stopped when the installer ends. What was installed
    # and the install kind chosen stay for the next run.
    demo="$here/build/demo"
    mkdir -p "$demo/packages/cp" "$demo/packages/web" "$demo/Nuvato9/Installer"
    pids=()
    trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
    serve() {  # serve <name> <program> [args...]: starts it on a free port, sets $port
      local name=$1; shift
      "$@" --host 127.0.0.1 --port 0 >"$demo/$name.log" 2>&1 &
      pids+=($!)
      port=
      for _ in $(seq 200); do
        port=$(sed -n 's|.* listening on http://127\.0\.0\.1:\([0-9]*\).*|\1|p' "$demo/$name.log")
        [ -n "$port" ] && return 0
        kill -0 "${pids[-1]}" 2>/dev/null || break
        sleep 0.05
      done
      echo "$name did not start; see $demo/$name.log" >&2
      exit 1
    }
    serve democp "$here/build/tools/democp/democp" --folder "$demo/packages/cp"
    cp_port=$port
    serve files "$here/build/tools/democp/democp" --folder "$demo/packages/web"
    "$here/build/tools/demosetups/make-demo-folder" "$demo/packages" --web-url "http://127.0.0.1:$port" \
      --family "$demo/Nuvato9" --settings "$demo/Nuvato9/Installer/settings.ini" --kp-port "$cp_port"
    serve demowebapi "$here/build/tools/demowebapi/demowebapi" --versions "$demo/packages/web/versions.json"
    # Replaced, not written over: a copy may still be running from an earlier start.
    cp -f "$exe" "$demo/Nuvato9/Installer/ninstl.new" && mv -f "$demo/Nuvato9/Installer/ninstl.new" "$demo/Nuvato9/Installer/ninstl"
    cp -f "$here/build/installer/QAL.oyz" "$demo/Nuvato9/Installer/"
    if [ "${2:-}" = wine ]; then
      # The Windows road: the control-panel server offers the Windows demo setup (built
      # with mingw-w64) for QCR, at the version of the plain one it replaces. wine runs
      # it in a prefix of the demo's own, made here on first use (about 700 MB).
      windows_setup="$here/build/tools/windemosetup/qcrsetup.exe"
      if [ ! -f "$windows_setup" ]; then
        echo "The Windows demo setup was not built (no mingw-w64 cross compiler when configuring)." >&2
        exit 1
      fi
      cp -f "$windows_setup" "$demo/packages/cp/qcrsetup.exe"
      export WINEPREFIX="${WINEPREFIX:-$demo/wine}" WINEDEBUG="${WINEDEBUG:--all}"
      # No offer to download Mono or Gecko: the demo setup needs neither.
      export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
      if [ ! -d "$WINEPREFIX/drive_c" ]; then
        echo "Making the wine prefix $WINEPREFIX (about 700 MB, a minute or so)..."
        # Debian's wine says that wine32 is missing: only 32-bit Windows programs need it.
        wineboot -i 2>&1 | grep -v -e 'wine32' -e 'multiarch' -e 'dpkg --add-architecture' -e 'apt-get install wine32' -e 'syswow64' || true
        [ -d "$WINEPREFIX/drive_c" ] || { echo "wineboot could not make $WINEPREFIX" >&2; exit 1; }
      fi
    fi
    echo "Control-panel server: http://127.0.0.1:$cp_port   web service: http://127.0.0.1:$port"
    NUVATO_WEBAPI_URL="http://127.0.0.1:$port" "$demo/Nuvato9/Installer/ninstl"
    ;;
  test)
    install_packages
    # CI's build: a new compiler warning fails it.
    build -DNUVATO_WARNINGS_AS_ERRORS=ON
    # The thread-safety tests under ThreadSanitizer, then the fuzz targets for a
    # bounded time each; the whole suite last, so its summary closes the run.
    cmake --preset tsan >/dev/null
    cmake --build --preset tsan -j "$jobs"
    ctest --preset tsan --no-tests=error -j "$jobs"
    # The tests that feed damaged files to readers, under AddressSanitizer.
    cmake --preset asan >/dev/null
    cmake --build --preset asan -j "$jobs"
    ctest --preset asan --no-tests=error -j "$jobs"
    # The fuzz targets, as many at once as there are cores: each runs its full time on a
    # core of its own, and the first that finds a fault fails the run.
    run_fuzzers tests/spreadsheet/fuzz/run.sh tests/spreadsheet/formulafuzz/run.sh \
      tests/spreadsheet/readerfuzz/run.sh tests/platform/fuzz/run.sh tests/script/engine/fuzz/run.sh
    ctest --preset default --no-tests=error -j "$jobs"
    ;;
  *)
    echo "usage: $0 run [wine] | test" >&2
    exit 64
    ;;
esac

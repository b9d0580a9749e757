#!/usr/bin/env bash
# Installs a build into a staging folder (DESTDIR), checks what landed where,
# builds and runs a consumer project against it with find_package(Lumitra),
# then uninstalls and checks that nothing is left.
set -euo pipefail
build=${1:?usage: install-consumer.sh BUILD_DIR CONSUMER_SOURCE [SANITIZERS]}
consumer=${2:?usage: install-consumer.sh BUILD_DIR CONSUMER_SOURCE [SANITIZERS]}
sanitize=${3:-}

fail() { echo "install-consumer: $*" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
stage=$tmp/stage
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
prefix=$(cache CMAKE_INSTALL_PREFIX)
libdir=$(cache CMAKE_INSTALL_LIBDIR)
plugindir=$(cache LUMITRA_DESIGNER_PLUGIN_DIR)
[[ "$plugindir" = /* ]] || plugindir=$prefix/$plugindir
# The Python module's folder, when the build has it.
pydir=$(cache LUMITRA_PYTHON_INSTALL_DIR)
python=$(cache Python3_EXECUTABLE)
[[ -z "$pydir" || "$pydir" = /* ]] || pydir=$prefix/$pydir
# The QML module's folder, when the build has it.
qmldir=$(cache LUMITRA_QML_INSTALL_DIR)
[[ -z "$qmldir" || "$qmldir" = /* ]] || qmldir=$prefix/$qmldir
root=$stage$prefix

echo "install-consumer: installing $build into $stage"
DESTDIR=$stage cmake --install "$build" >"$tmp/install.log" || { cat "$tmp/install.log"; fail "install failed"; }

for f in "$libdir/libLumitraRLib.so.1.0.1.7" "$libdir/libLumitraRLib.so.1" "$libdir/libLumitraRLib.so" \
         "$libdir/libLumitraCore.so.1.0.1.7" "$libdir/libLumitraCore.so.1" "$libdir/libLumitraCore.so" \
         "$libdir/cmake/Lumitra/LumitraConfig.cmake" "$libdir/cmake/Lumitra/LumitraConfigVersion.cmake" \
         "$libdir/cmake/Lumitra/LumitraTargets.cmake" "$libdir/pkgconfig/lumitra.pc" bin/lumitra-demo; do
    [[ -e "$root/$f" ]] || fail "missing $prefix/$f"
done
# Only what an application includes: the clock's header and the host and
# core headers it needs, nothing else.
headers=$(cd "$root/include" && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ')
[[ "$headers" == "Lumitra/HostGlobal.h Lumitra/Lumitra.h Lumitra/LumitraCoreGlobal.h Lumitra/LumitraVersion.h Lumitra/TColor.h Lumitra/TCustomControl.h Lumitra/TThreadPriority.h " ]] \
    || fail "installed headers: $headers"
plugin=$stage$plugindir/libLumitraDLib.so
[[ -f "$plugin" ]] || fail "missing $plugindir/libLumitraDLib.so"
readelf -d "$root/$libdir/libLumitraRLib.so.1.0.1.7" | grep -q 'SONAME.*\[libLumitraRLib.so.1\]' || fail "wrong SONAME"
grep -q 'PACKAGE_VERSION "1.0.1.7"' "$root/$libdir/cmake/Lumitra/LumitraConfigVersion.cmake" || fail "wrong package version"
grep -q 'Lumitra::RLib' "$root/$libdir/cmake/Lumitra/LumitraTargets.cmake" || fail "no Lumitra::RLib target"

# The installed plugin and demo find the installed library by their run paths.
for bin in "$plugin" "$root/bin/lumitra-demo"; do
    found=$(ldd "$bin" | sed -n 's/^[[:space:]]*libLumitraRLib.so.1 => \([^ ]*\) .*/\1/p')
    [[ -n "$found" && "$(realpath "$found")" == "$(realpath "$root/$libdir/libLumitraRLib.so.1")" ]] \
        || fail "$(basename "$bin") does not find the installed LumitraRLib (found: ${found:-none})"
done

export PKG_CONFIG_PATH=$root/$libdir/pkgconfig
[[ "$(pkg-config --modversion lumitra)" == "1.0.1.7" ]] || fail "pkg-config version"
grep -q '^Description: Lumitra Runtime Library$' "$root/$libdir/pkgconfig/lumitra.pc" || fail "pkg-config description"
[[ "$(realpath "$(pkg-config --variable=includedir lumitra)")" == "$root/include" ]] \
    || fail "pkg-config include folder: $(pkg-config --variable=includedir lumitra)"
[[ "$(realpath "$(pkg-config --variable=libdir lumitra)")" == "$root/$libdir" ]] \
    || fail "pkg-config library folder: $(pkg-config --variable=libdir lumitra)"

# The version header alone, as an application checks it.
printf '#include <Lumitra/LumitraVersion.h>\nstatic_assert(LUMITRA_VERSION == LUMITRA_VERSION_CHECK(%d, %d, %d));\nstatic_assert(sizeof LUMITRA_VERSION_STRING > 1);\n' \
    1 0 1 | c++ -std=c++20 -fsyntax-only $(pkg-config --cflags lumitra) -x c++ - \
    || fail "<Lumitra/LumitraVersion.h> does not give version 1.0.1"

# Both ways of including the clock compile with pkg-config's flags alone.
for form in '<Lumitra/Lumitra.h>' '"Lumitra.h"'; do
    printf '#include %s\nint main() { return TLumitra::staticMetaObject.propertyCount() > 0 ? 0 : 1; }\n' "$form" \
        | c++ -std=c++20 -fPIC -fsyntax-only $(pkg-config --cflags lumitra) -x c++ - \
        || fail "#include $form does not compile with pkg-config's flags"
done

if [[ -n "$pydir" && -n "$python" ]] && ls "$build"/python/site/Lumitra*.so >/dev/null 2>&1; then
    echo "install-consumer: the Python module from $pydir"
    ls "$stage$pydir"/Lumitra*.so >/dev/null 2>&1 || fail "missing $pydir/Lumitra*.so"
    [[ -f "$stage$pydir/PyQt6/uic/widget-plugins/lumitra.py" ]] || fail "missing the uic widget plugin"
    # Its run path finds the installed library, not the build tree's.
    PYTHONPATH=$stage$pydir QT_QPA_PLATFORM=offscreen "$python" -c "
import sys, Lumitra
from PyQt6.QtWidgets import QApplication
app = QApplication([])
clock = Lumitra.TLumitra()
clock.setClockStyle(Lumitra.TLumitra.csTwistedClock)
assert Lumitra.__file__.startswith('$stage'), Lumitra.__file__
libs = [l for l in open('/proc/self/maps') if 'libLumitraRLib' in l]
assert libs and all('$root/' in l for l in libs), libs
" || fail "the installed Python module does not work"
fi

if [[ -n "$qmldir" ]]; then
    echo "install-consumer: the QML module from $qmldir"
    for f in qmldir LumitraQuick.qmltypes libLumitraQuickPlugin.so; do
        [[ -e "$stage$qmldir/Lumitra/$f" ]] || fail "missing $qmldir/Lumitra/$f"
    done
    [[ -e "$root/$libdir/libLumitraQuick.so.1" ]] || fail "missing $prefix/$libdir/libLumitraQuick.so.1"
    for lib in libLumitraQuick.so.1 libLumitraCore.so.1; do
        found=$(ldd "$stage$qmldir/Lumitra/libLumitraQuickPlugin.so" | sed -n "s/^[[:space:]]*$lib => \([^ ]*\) .*/\1/p")
        [[ -n "$found" && "$(realpath "$found")" == "$(realpath "$root/$libdir/$lib")" ]] \
            || fail "the QML plugin does not find the installed $lib (found: ${found:-none})"
    done
    # The Qt Quick front stands on the core alone.
    if ldd "$stage$qmldir/Lumitra/libLumitraQuickPlugin.so" | grep -E -q 'libQt6Widgets|libLumitraRLib'; then
        fail "the QML plugin loads QtWidgets or the widget library"
    fi
    # Tools that read the qmldir (qmllint, the language server) learn there
    # that LumitraClock is a QtQuick Item.
    grep -qx 'depends QtQuick' "$stage$qmldir/Lumitra/qmldir" || fail "the installed qmldir does not depend on QtQuick"
    # Qt's qml tool loads the module from the install tree alone and runs a
    # clock for a few frames; only a loaded module reaches the exit code 3.
    qmltool=$(qtpaths6 --query QT_INSTALL_BINS 2>/dev/null || echo /usr/lib/qt6/bin)/qml
    cat >"$tmp/load.qml" <<'QML'
import QtQuick
import QtQuick.Window
import Lumitra
Window {
    width: 128; height: 128; visible: true
    LumitraClock {
        anchors.fill: parent
        active: true
        clockStyle: LumitraClock.TwistedClock
        timeZone: "Asia/Tokyo"
    }
    Timer { interval: 300; running: true; onTriggered: Qt.exit(3) }
}
QML
    # A module built with sanitizers needs their run-times loaded first in
    # the tool, which is built without them.
    preload=()
    if [[ -n "$sanitize" ]]; then
        cxx=$(cache CMAKE_CXX_COMPILER)
        runtimes=""
        for pair in address:asan undefined:ubsan; do
            [[ ",$sanitize," == *",${pair%%:*},"* ]] || continue
            lib=$("$cxx" -print-file-name="lib${pair#*:}.so")
            [[ -e "$lib" ]] && runtimes="$runtimes${runtimes:+:}$lib"
        done
        preload=(env "LD_PRELOAD=$runtimes" "ASAN_OPTIONS=detect_leaks=0")
    fi
    rc=0
    QML_IMPORT_PATH=$stage$qmldir QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
        timeout 60 "${preload[@]}" "$qmltool" "$tmp/load.qml" >"$tmp/qml.log" 2>&1 || rc=$?
    [[ $rc -eq 3 ]] || { cat "$tmp/qml.log"; fail "the installed QML module does not load (exit $rc)"; }
fi

flags=()
if [[ -n "$sanitize" ]]; then
    flags=("-DCMAKE_CXX_FLAGS=-fsanitize=$sanitize" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=$sanitize")
fi
# The form's project includes "Lumitra.h" (as Designer writes it); the
# application project includes <Lumitra/Lumitra.h>.
app=$(cd "$(dirname "$0")/../consumer" && pwd)
n=0
for project in "$consumer" "$app -DLUMITRA_CONSUMER_ANGLE_INCLUDE=ON"; do
    read -r src extra <<<"$project"
    out=$tmp/consumer-$((n += 1))
    echo "install-consumer: building $src ${extra:-}"
    cmake -S "$src" -B "$out" -G Ninja -DCMAKE_PREFIX_PATH="$root" ${extra:-} "${flags[@]}" >"$tmp/consumer.log" 2>&1 \
        || { cat "$tmp/consumer.log"; fail "consumer configure failed ($src)"; }
    cmake --build "$out" >>"$tmp/consumer.log" 2>&1 || { cat "$tmp/consumer.log"; fail "consumer build failed ($src)"; }
    "$out/lumitra-consumer" || fail "consumer run failed ($src)"
done

echo "install-consumer: uninstalling"
DESTDIR=$stage cmake --build "$build" --target uninstall >"$tmp/uninstall.log" || { cat "$tmp/uninstall.log"; fail "uninstall failed"; }
left=$(find "$stage" -type f -o -type l)
[[ -z "$left" ]] || fail "left behind: $left"
# Only the prefix's standard folders may stay, empty.
extra=$(cd "$stage" && find . -mindepth 1 -type d | sed 's|^\.||' | grep -v -x -F \
    -e "$prefix/bin" -e "$prefix/include" -e "$prefix/lib" -e "$prefix/$libdir" -e "$prefix/$libdir/cmake" \
    -e "$prefix/$libdir/pkgconfig" | while read -r d; do
        case "$prefix/" in "$d"/*) ;; *) case "$plugindir/" in "$d"/*) ;; *)
            case "${pydir:-/none}/" in "$d"/*) ;; *)
                case "${qmldir:-/none}/" in "$d"/*) ;; *) echo "$d" ;; esac ;; esac ;; esac ;; esac
    done)
[[ -z "$extra" ]] || fail "folders left behind: $extra"
echo "install-consumer: ok"

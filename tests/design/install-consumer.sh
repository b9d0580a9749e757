#!/usr/bin/env bash
# Installs a build into a staging folder (DESTDIR) by each route a user takes
# (the configured prefix, --prefix /usr as a system install, another
# --prefix), checks what landed where, that Debian's python3 finds the Python
# package and uic its plugin, and that no run path names a build or configure
# folder; for the configured prefix it also builds and runs consumer projects
# with find_package(Lumitra) and loads the QML module. Each route ends with an
# uninstall that must leave nothing behind.
set -euo pipefail
build=${1:?usage: install-consumer.sh BUILD_DIR CONSUMER_SOURCE [SANITIZERS]}
consumer=${2:?usage: install-consumer.sh BUILD_DIR CONSUMER_SOURCE [SANITIZERS]}
sanitize=${3:-}

fail() { echo "install-consumer: $*" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
src=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$build" && pwd)
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
configured=$(cache CMAKE_INSTALL_PREFIX)
libdir=$(cache CMAKE_INSTALL_LIBDIR)
plugindir=$(cache LUMITRA_DESIGNER_PLUGIN_DIR)
qmldir=$(cache LUMITRA_QML_INSTALL_DIR)
python=$(cache Python3_EXECUTABLE)
pyset=$(cache LUMITRA_PYTHON_INSTALL_DIR)
haspython=""
[[ -n "$python" ]] && ls "$build"/python/site/Lumitra/_Lumitra*.so >/dev/null 2>&1 && haspython=1
# Python run here must not leave byte code in the staged folders, which the
# uninstall would then leave behind.
export PYTHONDONTWRITEBYTECODE=1
for d in "$plugindir" "$qmldir"; do
    [[ -z "$d" || "$d" != /* ]] || fail "an absolute install folder ($d) ignores the install prefix"
done
[[ "$pyset" != /* ]] || fail "an absolute Python folder ($pyset) ignores the install prefix"
qtplugins=$(qtpaths6 --query QT_INSTALL_PLUGINS)
qtqml=$(qtpaths6 --query QT_INSTALL_QML)

# Debian's python3 reads these folders by itself (site folders: their .pth
# files run).
debian_path=$(/usr/bin/python3 -c 'import sys; print("\n".join(sys.path))')

# Run path entries of every ELF file under $1: only $ORIGIN-relative ones,
# none in the system library folder.
check_runpaths() {
    local root=$1 prefix=$2 f rp
    while IFS= read -r f; do
        head -c4 "$f" | grep -q 'ELF' || continue
        rp=$(readelf -d "$f" | sed -n 's/.*(R\(UN\)\?PATH).*\[\(.*\)\]/\2/p')
        if [[ "$prefix" == /usr && "$(dirname "$f")" == "$root/$libdir" && -n "$rp" ]]; then
            fail "${f#$root/} has a run path in the system library folder: $rp"
        fi
        local IFS=:
        for e in $rp; do
            [[ "$e" == '$ORIGIN' || "$e" == '$ORIGIN/'* ]] || fail "${f#$root/} has the run path entry $e"
        done
        unset IFS
    done < <(find "$root" -type f)
}

# The python3 that a user of this prefix runs: Debian's, reading the staged
# folder as the site folder it reads (or, for a prefix of one's own, names).
stagedpy() {
    local site=$1; shift
    QT_QPA_PLATFORM=offscreen "$python" -c "import site, sys; site.addsitedir(sys.argv.pop(1)); exec(sys.argv.pop(1))" \
        "$site" "$@"
}

route() {
    local name=$1 prefix=$2; shift 2
    local stage=$tmp/stage-$name
    local root=$stage$prefix
    echo "install-consumer: [$name] installing $build into $stage with the prefix $prefix"
    DESTDIR=$stage cmake --install "$build" "$@" >"$tmp/install.log" || { cat "$tmp/install.log"; fail "install failed"; }

    # Every file lands under the prefix given.
    local outside
    outside=$(grep -v -F "$prefix/" "$build/install_manifest.txt" || true)
    [[ -z "$outside" ]] || fail "[$name] installed outside $prefix: $outside"

    for f in "$libdir/libLumitraRLib.so.1.0.1.7" "$libdir/libLumitraRLib.so.1" "$libdir/libLumitraRLib.so" \
             "$libdir/cmake/Lumitra/LumitraConfig.cmake" "$libdir/cmake/Lumitra/LumitraConfigVersion.cmake" \
             "$libdir/cmake/Lumitra/LumitraTargets.cmake" "$libdir/pkgconfig/lumitra.pc" bin/lumitra-demo; do
        [[ -e "$root/$f" ]] || fail "[$name] missing $prefix/$f"
    done
    # The core and the fronts' static builds are linked in, never installed.
    local internal
    internal=$(cd "$root" && find . -name 'libLumitraCore*' -o -name 'libLumitra*Static*' -o -name '*.a')
    [[ -z "$internal" ]] || fail "[$name] installed internal libraries: $internal"
    # Only what an application includes: the clock's header and the host and
    # core headers it needs, and with the Qt Quick front its item's.
    local headers want="Lumitra/HostGlobal.h Lumitra/Lumitra.h Lumitra/LumitraCoreGlobal.h Lumitra/LumitraVersion.h Lumitra/TColor.h Lumitra/TCustomControl.h Lumitra/TThreadPriority.h "
    [[ -z "$qmldir" ]] || want="Lumitra/HostGlobal.h Lumitra/Lumitra.h Lumitra/LumitraClockItem.h Lumitra/LumitraCoreGlobal.h Lumitra/LumitraQuickGlobal.h Lumitra/LumitraVersion.h Lumitra/TColor.h Lumitra/TCustomControl.h Lumitra/TThreadPriority.h "
    headers=$(cd "$root/include" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')
    [[ "$headers" == "$want" ]] || fail "[$name] installed headers: $headers"

    local plugin=$root/$plugindir/libLumitraDLib.so
    [[ -f "$plugin" ]] || fail "[$name] missing $prefix/$plugindir/libLumitraDLib.so"
    if [[ "$prefix" == /usr ]]; then
        [[ -f "$stage$qtplugins/designer/libLumitraDLib.so" ]] || fail "the plugin is not in Qt's folder $qtplugins/designer"
        [[ -z "$qmldir" || -f "$stage$qtqml/Lumitra/qmldir" ]] || fail "the QML module is not in Qt's folder $qtqml"
    fi
    readelf -d "$root/$libdir/libLumitraRLib.so.1.0.1.7" | grep -q 'SONAME.*\[libLumitraRLib.so.1\]' || fail "wrong SONAME"
    grep -q 'PACKAGE_VERSION "1.0.1.7"' "$root/$libdir/cmake/Lumitra/LumitraConfigVersion.cmake" || fail "wrong package version"
    grep -q 'Lumitra::RLib' "$root/$libdir/cmake/Lumitra/LumitraTargets.cmake" || fail "no Lumitra::RLib target"
    [[ -z "$qmldir" ]] || grep -q 'Lumitra::Quick' "$root/$libdir/cmake/Lumitra/LumitraTargets.cmake" || fail "no Lumitra::Quick target"

    check_runpaths "$root" "$prefix"
    # A library in a system folder is found by the loader itself, as Debian's
    # would be in /usr/lib; elsewhere the run paths find it.
    local loaderpath=""
    [[ "$prefix" != /usr ]] || loaderpath=$root/$libdir

    # The installed plugin finds the installed library; the demo carries the
    # library's code itself and loads none.
    local demolibs
    demolibs=$(ldd "$root/bin/lumitra-demo" | grep 'libLumitra' || true)
    [[ -z "$demolibs" ]] || fail "[$name] lumitra-demo loads a Lumitra library: $demolibs"
    found=$(LD_LIBRARY_PATH=$loaderpath ldd "$plugin" | sed -n 's/^[[:space:]]*libLumitraRLib.so.1 => \([^ ]*\) .*/\1/p')
    [[ -n "$found" && "$(realpath "$found")" == "$(realpath "$root/$libdir/libLumitraRLib.so.1")" ]] \
        || fail "[$name] $(basename "$plugin") does not find the installed LumitraRLib (found: ${found:-none})"
    ! LD_LIBRARY_PATH=$loaderpath ldd "$plugin" | grep -q 'not found' || fail "[$name] $(basename "$plugin"): $(ldd "$plugin" | grep 'not found')"

    if [[ -n "$haspython" ]]; then
        local pydir=$pyset
        if [[ -z "$pydir" ]]; then
            if [[ "$prefix" == /usr ]]; then pydir=lib/python3/dist-packages
            else pydir=lib/python$("$python" -c 'import sys; print("%d.%d" % sys.version_info[:2])')/dist-packages; fi
        fi
        echo "install-consumer: [$name] the Python package from $prefix/$pydir"
        # The package folder holds the extension module, its __init__, the
        # type hints and py.typed; beside it only the uic hook and plugin.
        ls "$root/$pydir"/Lumitra/_Lumitra*.so >/dev/null 2>&1 || fail "[$name] missing $prefix/$pydir/Lumitra/_Lumitra*.so"
        for f in Lumitra/__init__.py Lumitra/__init__.pyi Lumitra/py.typed lumitra_uic.py lumitra_uic.pth lumitra_uic/lumitra.py; do
            [[ -f "$root/$pydir/$f" ]] || fail "[$name] missing $prefix/$pydir/$f"
        done
        local top
        top=$(cd "$root/$pydir" && ls -A | LC_ALL=C sort | tr '\n' ' ')
        [[ "$top" == "Lumitra lumitra_uic lumitra_uic.pth lumitra_uic.py " ]] || fail "[$name] at the top of $prefix/$pydir: $top"
        # Debian's python3 reads the folders of /usr and /usr/local itself.
        case "$prefix" in
            /usr|/usr/local) grep -q -x -F "$prefix/$pydir" <<<"$debian_path" \
                || fail "[$name] Debian's python3 does not read $prefix/$pydir" ;;
        esac
        # The module runs from there with the installed library, and uic
        # loads a form naming the clock's thread priority, without anything
        # in PyQt6's own folder.
        LD_LIBRARY_PATH=$loaderpath stagedpy "$root/$pydir" "
import Lumitra
from PyQt6 import uic
from PyQt6.QtWidgets import QApplication
app = QApplication([])
clock = Lumitra.TLumitra()
clock.setClockStyle(Lumitra.TLumitra.csTwistedClock)
assert Lumitra.__file__ == '$root/$pydir/Lumitra/__init__.py', Lumitra.__file__
assert Lumitra.TLumitra.__module__ == 'Lumitra'
seen = []
clock.ClockStyleChanged.connect(seen.append)
clock.setClockStyle(Lumitra.TLumitra.csRingShapedClock)
assert seen == [Lumitra.TLumitra.csRingShapedClock], seen
libs = [l for l in open('/proc/self/maps') if 'libLumitraRLib' in l]
assert libs and all('$root/' in l for l in libs), libs
form = uic.loadUi('$src/tests/design/ClockForm.ui')
assert form.findChild(Lumitra.TLumitra) is not None
" || fail "[$name] the installed Python package or uic's loadUi does not work"
        # pyuic6 as Debian's /usr/bin/pyuic6 runs it, and as
        # python3 -m lumitra_uic from a folder on PYTHONPATH.
        rm -f "$tmp/ui_form.py"
        stagedpy "$root/$pydir" "from PyQt6.uic.pyuic import main; sys.exit(main())" \
            "$src/tests/design/ClockForm.ui" -o "$tmp/ui_form.py" || fail "[$name] pyuic6 cannot compile the form"
        grep -q 'from Lumitra import TLumitra' "$tmp/ui_form.py" || fail "[$name] pyuic6 wrote no import of the clock"
        rm -f "$tmp/ui_form.py"
        PYTHONPATH=$root/$pydir "$python" -m lumitra_uic "$src/tests/design/ClockForm.ui" -o "$tmp/ui_form.py" \
            || fail "[$name] python3 -m lumitra_uic cannot compile the form"
        grep -q 'LumitraHost' "$tmp/ui_form.py" || fail "[$name] the compiled form lost the thread priority"
        # The compiled form runs: its imports find the clock in the package.
        LD_LIBRARY_PATH=$loaderpath stagedpy "$root/$pydir" "
sys.path.insert(0, '$tmp')
import ui_form
from PyQt6.QtWidgets import QApplication, QWidget
import Lumitra
app = QApplication([])
host = QWidget()
ui_form.Ui_ClockForm().setupUi(host)
assert type(host.findChild(Lumitra.TLumitra)) is Lumitra.TLumitra
" || fail "[$name] the form pyuic6 compiled does not run"
        # A type checker finds the package's stub through its py.typed.
        if "$python" -c 'import mypy' 2>/dev/null; then
            printf 'from Lumitra import TLumitra\nTLumitra().setClockStyle(TLumitra.hs12HourTime)\n' >"$tmp/typed.py"
            out=$(cd "$tmp" && PYTHONPATH=$root/$pydir "$python" -m mypy --no-incremental --cache-dir /dev/null typed.py 2>&1 || true)
            grep -q 'incompatible type "THourStyle"; expected "TClockStyle"' <<<"$out" \
                || fail "[$name] mypy does not read the installed stub: $out"
        fi
    fi

    [[ $name != configured ]] || configured_checks "$stage" "$root"

    echo "install-consumer: [$name] uninstalling"
    DESTDIR=$stage cmake --build "$build" --target uninstall >"$tmp/uninstall.log" || { cat "$tmp/uninstall.log"; fail "uninstall failed"; }
    left=$(find "$stage" -type f -o -type l)
    [[ -z "$left" ]] || fail "[$name] left behind: $left"
    # Only the prefix's standard folders and the shared ones may stay, empty.
    extra=$(cd "$stage" && find . -mindepth 1 -type d | sed 's|^\.||' | while read -r d; do
            keep=""
            for k in "$prefix" "$prefix/bin" "$prefix/include" "$prefix/lib" "$prefix/$libdir" "$prefix/$libdir/cmake" \
                     "$prefix/$libdir/pkgconfig" "$prefix/$plugindir" "$prefix/${qmldir:-none}" "$prefix/${pydir:-none}"; do
                case "$k/" in "$d"/*) keep=1 ;; esac
            done
            [[ -n "$keep" ]] || echo "$d"
        done)
    [[ -z "$extra" ]] || fail "[$name] folders left behind: $extra"
}

# The QML module, consumers built against the installation and
# find_package's components, for the configured prefix.
configured_checks() {
    local stage=$1 root=$2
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

    if [[ -n "$qmldir" ]]; then
        echo "install-consumer: the QML module from $qmldir"
        for f in qmldir LumitraQuick.qmltypes libLumitraQuickPlugin.so; do
            [[ -e "$root/$qmldir/Lumitra/$f" ]] || fail "missing $qmldir/Lumitra/$f"
        done
        # Tools that read the qmldir (qmllint, the language server) learn there
        # that LumitraClock is a QtQuick Item.
        grep -qx 'depends QtQuick' "$root/$qmldir/Lumitra/qmldir" || fail "the installed qmldir does not depend on QtQuick"
        [[ -e "$root/$libdir/libLumitraQuick.so.1" ]] || fail "missing $prefix/$libdir/libLumitraQuick.so.1"
        for lib in libLumitraQuick.so.1; do
            found=$(ldd "$root/$qmldir/Lumitra/libLumitraQuickPlugin.so" | sed -n "s/^[[:space:]]*$lib => \([^ ]*\) .*/\1/p")
            [[ -n "$found" && "$(realpath "$found")" == "$(realpath "$root/$libdir/$lib")" ]] \
                || fail "the QML plugin does not find the installed $lib (found: ${found:-none})"
        done
        # The Qt Quick front stands on the core alone.
        if ldd "$root/$qmldir/Lumitra/libLumitraQuickPlugin.so" | grep -E -q 'libQt6Widgets|libLumitraRLib'; then
            fail "the QML plugin loads QtWidgets or the widget library"
        fi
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
        QML_IMPORT_PATH=$root/$qmldir QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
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
        read -r proj extra <<<"$project"
        out=$tmp/consumer-$((n += 1))
        echo "install-consumer: building $proj ${extra:-}"
        cmake -S "$proj" -B "$out" -G Ninja -DCMAKE_PREFIX_PATH="$root" ${extra:-} "${flags[@]}" >"$tmp/consumer.log" 2>&1 \
            || { cat "$tmp/consumer.log"; fail "consumer configure failed ($proj)"; }
        cmake --build "$out" >>"$tmp/consumer.log" 2>&1 || { cat "$tmp/consumer.log"; fail "consumer build failed ($proj)"; }
        "$out/lumitra-consumer" || fail "consumer run failed ($proj)"
    done

    # find_package with components: Quick gives Lumitra::Quick and the item's
    # header, an unknown component fails with a message naming it.
    if [[ -n "$qmldir" ]]; then
        mkdir -p "$tmp/quick"
        cat >"$tmp/quick/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(LumitraQuickConsumer LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(Lumitra 1.0 REQUIRED COMPONENTS Quick)
if(NOT Lumitra_Quick_FOUND OR NOT TARGET Lumitra::Quick)
    message(FATAL_ERROR "no Lumitra::Quick")
endif()
add_executable(lumitra-quick-consumer main.cpp)
target_link_libraries(lumitra-quick-consumer PRIVATE Lumitra::Quick)
CMAKE
        cat >"$tmp/quick/main.cpp" <<'CPP'
#include <Lumitra/LumitraClockItem.h>
#include <cstring>
int main()
{
    return std::strcmp(TLumitraClockItem::staticMetaObject.className(), "TLumitraClockItem") == 0 ? 0 : 1;
}
CPP
        cmake -S "$tmp/quick" -B "$tmp/quick-build" -G Ninja -DCMAKE_PREFIX_PATH="$root" "${flags[@]}" >"$tmp/consumer.log" 2>&1 \
            || { cat "$tmp/consumer.log"; fail "find_package(Lumitra COMPONENTS Quick) failed"; }
        cmake --build "$tmp/quick-build" >>"$tmp/consumer.log" 2>&1 || { cat "$tmp/consumer.log"; fail "the Qt Quick consumer does not build"; }
        "$tmp/quick-build/lumitra-quick-consumer" || fail "the Qt Quick consumer does not run"
    fi
    mkdir -p "$tmp/unknown"
    printf 'cmake_minimum_required(VERSION 3.25)\nproject(U LANGUAGES CXX)\nfind_package(Lumitra REQUIRED COMPONENTS Widgets Gauges)\n' \
        >"$tmp/unknown/CMakeLists.txt"
    if cmake -S "$tmp/unknown" -B "$tmp/unknown-build" -G Ninja -DCMAKE_PREFIX_PATH="$root" >"$tmp/unknown.log" 2>&1; then
        fail "find_package(Lumitra COMPONENTS Gauges) succeeded"
    fi
    grep -q 'no component "Gauges"' "$tmp/unknown.log" || { cat "$tmp/unknown.log"; fail "no clear message for an unknown component"; }
}

route configured "$configured"
route usr /usr --prefix /usr
route other /opt/lumitra --prefix /opt/lumitra
echo "install-consumer: ok"

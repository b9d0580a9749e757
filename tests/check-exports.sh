#!/usr/bin/env bash
# Every symbol a shared library exports belongs to what its installed headers
# declare: each name of this project in an exported symbol (the symbol
# itself, or a type in its signature or template arguments) must be one of
# the library's public names below. Weak copies of the standard library's and
# Qt's templates over their own types carry no such name and pass.
set -euo pipefail
(($#)) || { echo "usage: check-exports.sh LIBRARY..." >&2; exit 2; }

# The public names of each library, as extended regular expressions over a
# whole qualified name.
public_names() {
    case $(basename "$1") in
        libLumitraRLib.so*)
            # Lumitra.h (TPicture is opaque there, a picture handed from one
            # clock to another), TCustomControl.h, TThreadPriority.h (whose
            # namespace meta-object is LumitraHost::staticMetaObject), TColor.h.
            echo '^(TLumitra|TLumitra::.+|LumitraHost::TCustomControl(::.+)?|LumitraHost::TMessage|LumitraHost::TThreadPriority(::.+)?|LumitraHost::staticMetaObject|LumitraHost::TColor|LumitraHost::TPicture)$' ;;
        libLumitraQuick.so*)
            # LumitraClockItem.h, TColor.h, and the QML module's type
            # registration, which the plugin calls.
            echo '^(TLumitraClockItem(::.+)?|LumitraHost::TColor|qml_register_types_Lumitra)$' ;;
        *) echo "check-exports: no table of public names for $1" >&2; exit 2 ;;
    esac
}
# Nested in a public class, yet internal.
hidden_names='^TLumitra::TClockThread(::|$)'

status=0
for lib in "$@"; do
    allowed=$(public_names "$lib")
    bad=$(nm -D --defined-only -C "$lib" | while read -r _ kind name; do
        # The linker's own markers.
        case $name in _edata|_end|__bss_start|_init|_fini) continue ;; esac
        # AddressSanitizer's marker beside an exported global stands for it.
        if [[ $name =~ ^__odr_asan\.(.+)$ ]]; then
            name=$(c++filt "${BASH_REMATCH[1]}")
        fi
        for token in $(grep -oE '[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_~][A-Za-z0-9_]*)*(::)?' <<<"$name" | grep -F Lumitra); do
            if ! [[ $token =~ $allowed ]] || [[ $token =~ $hidden_names ]]; then
                echo "  $kind $name"
                break
            fi
        done
    done)
    count=$(nm -D --defined-only "$lib" | wc -l)
    if [[ -n "$bad" ]]; then
        echo "check-exports: $lib exports what no installed header declares:"
        echo "$bad"
        status=1
    else
        echo "check-exports: $lib: $count exported symbols, all public"
    fi
done
exit $status

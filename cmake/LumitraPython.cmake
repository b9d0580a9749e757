# Finds the Python interpreter the module Lumitra is built for: Debian's
# /usr/bin/python3, whose PyQt6 the module imports, unless Python3_EXECUTABLE
# names another (an interpreter first on PATH, such as a pyenv one, does not
# see Debian's PyQt6). Sets LUMITRA_PYTHON_FOUND, LUMITRA_PYQT6_BINDINGS
# (PyQt6's .sip files), LUMITRA_SIP_ABI and LUMITRA_SIP_TAGS.
set(LUMITRA_PYTHON_FOUND OFF)
if(NOT Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
    set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python interpreter the module Lumitra is for")
endif()
find_package(Python3 3.9 COMPONENTS Interpreter Development.Module)
if(NOT Python3_FOUND)
    message(WARNING "Lumitra: no Python 3 with its development files; the Python module is not built")
    return()
endif()

# The interpreter must import PyQt6 and sip's build tools, and PyQt6 must
# carry its .sip files (pyqt6-dev).
set(LUMITRA_PYQT6_PROBE [=[
import os, sys, tomllib
import PyQt6, PyQt6.QtWidgets, PyQt6.uic, sipbuild
bindings = os.path.join(os.path.dirname(PyQt6.__file__), "bindings")
with open(os.path.join(bindings, "QtCore", "QtCore.toml"), "rb") as f:
    cfg = tomllib.load(f)
tags = ", ".join('"%s"' % t for t in cfg["module-tags"])
sys.stdout.write(";".join([bindings, cfg["sip-abi-version"], tags]))
]=])
execute_process(COMMAND ${Python3_EXECUTABLE} -c "${LUMITRA_PYQT6_PROBE}"
    RESULT_VARIABLE probe_result OUTPUT_VARIABLE probe_out ERROR_VARIABLE probe_err)
if(NOT probe_result EQUAL 0)
    message(WARNING "Lumitra: ${Python3_EXECUTABLE} cannot import PyQt6 with its .sip files and sipbuild "
        "(Debian: python3-pyqt6 pyqt6-dev sip-tools python3-sipbuild); the Python module is not built:\n${probe_err}")
    return()
endif()
list(GET probe_out 0 LUMITRA_PYQT6_BINDINGS)
list(GET probe_out 1 LUMITRA_SIP_ABI)
list(GET probe_out 2 LUMITRA_SIP_TAGS)
message(STATUS "Lumitra: Python module for ${Python3_EXECUTABLE} (Python ${Python3_VERSION}, PyQt6 bindings in ${LUMITRA_PYQT6_BINDINGS})")
set(LUMITRA_PYTHON_FOUND ON)

# Every export and install rule of the project: the CMake package for the
# build tree and for an installation, the library and its headers, the
# pkg-config file, the tools, LumitraDLib in Designer's plugin folder, and an
# uninstall target that removes what was installed.
include(CMakePackageConfigHelpers)

set(LUMITRA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Lumitra)

# Applications find the library with find_package(Lumitra), pointing
# Lumitra_DIR at this build tree or at an installation.
configure_file(${CMAKE_CURRENT_LIST_DIR}/LumitraConfig.cmake ${PROJECT_BINARY_DIR}/LumitraConfig.cmake COPYONLY)
# The shared libraries only: the core and the static builds of the fronts
# are linked into them and into this project's own programs, never
# installed.
set(LUMITRA_EXPORTED LumitraRLib)
if(TARGET LumitraQuick)
    list(APPEND LUMITRA_EXPORTED LumitraQuick)
endif()
export(TARGETS ${LUMITRA_EXPORTED} NAMESPACE Lumitra:: FILE ${PROJECT_BINARY_DIR}/LumitraTargets.cmake)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/LumitraConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)

if(NOT LUMITRA_INSTALL)
    return()
endif()

install(TARGETS ${LUMITRA_EXPORTED} EXPORT LumitraTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Lumitra)
install(EXPORT LumitraTargets NAMESPACE Lumitra:: DESTINATION ${LUMITRA_CMAKE_DIR})
install(FILES ${PROJECT_BINARY_DIR}/LumitraConfig.cmake ${PROJECT_BINARY_DIR}/LumitraConfigVersion.cmake
    DESTINATION ${LUMITRA_CMAKE_DIR})

# Every destination is relative, so that everything lands under the prefix
# given when installing (cmake --install --prefix), in Qt's own layout under
# it: with the prefix /usr that is where Qt looks; with another, point
# QT_PLUGIN_PATH and QML_IMPORT_PATH at it.
set(LUMITRA_DESIGNER_PLUGIN_DIR ${QT6_INSTALL_PLUGINS}/designer CACHE STRING
    "Where LumitraDLib is installed (relative paths are under the install prefix)")

set(LUMITRA_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Run paths relative to the installed file only: the prefix of this
# configuration may not be the one installed to.
function(lumitra_origin_rpath target dir)
    if(IS_ABSOLUTE "${dir}")
        set(from "${dir}")
        set(to "${CMAKE_INSTALL_FULL_LIBDIR}")
    else()
        set(from "/prefix/${dir}")
        set(to "/prefix/${CMAKE_INSTALL_LIBDIR}")
    endif()
    file(RELATIVE_PATH rel "${from}" "${to}")
    if(rel STREQUAL "")
        set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
    else()
        set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${rel}")
    endif()
endfunction()


# pkg-config finds the prefix from where the file lies, so a staged or moved
# install still works.
file(RELATIVE_PATH LUMITRA_PC_TO_PREFIX "${CMAKE_INSTALL_PREFIX}/${LUMITRA_PKGCONFIG_DIR}" "${CMAKE_INSTALL_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/lumitra.pc.in ${PROJECT_BINARY_DIR}/lumitra.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/lumitra.pc DESTINATION ${LUMITRA_PKGCONFIG_DIR})

# The tools carry the library's code themselves (they reach its internals),
# so they need no run path.
foreach(tool lumitra-demo lumitra-render)
    if(TARGET ${tool})
        install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()

# The QML module Lumitra: its library beside LumitraRLib (installed above),
# the plugin with qmldir and type description in Qt's QML folder under the
# prefix.
if(TARGET LumitraQuick)
    set(LUMITRA_QML_INSTALL_DIR ${QT6_INSTALL_QML} CACHE STRING
        "Where the QML module Lumitra is installed (relative paths are under the install prefix)")
    lumitra_origin_rpath(LumitraQuickPlugin ${LUMITRA_QML_INSTALL_DIR}/Lumitra)
    install(TARGETS LumitraQuickPlugin LIBRARY DESTINATION ${LUMITRA_QML_INSTALL_DIR}/Lumitra)
    install(FILES ${LUMITRA_QML_BUILD_DIR}/Lumitra/qmldir ${LUMITRA_QML_BUILD_DIR}/Lumitra/LumitraQuick.qmltypes
        DESTINATION ${LUMITRA_QML_INSTALL_DIR}/Lumitra)
    # What a C++ program that sets up the item needs beyond the core's
    # headers, which come with the widget's.
    install(FILES ${PROJECT_SOURCE_DIR}/quick/LumitraClockItem.h ${PROJECT_SOURCE_DIR}/quick/LumitraQuickGlobal.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Lumitra)
endif()

# The Python package, with a hook that shows PyQt6's uic (loadUi, pyuic6) the
# widget plugin installed beside it. Debian's python3 reads
# /usr/lib/python3/dist-packages, and under any other prefix (such as
# /usr/local) lib/python3.X/dist-packages: the folder follows the prefix
# given when installing, unless LUMITRA_PYTHON_INSTALL_DIR names one. Both
# lie three levels under the prefix, so one run path serves either.
if(TARGET LumitraPython)
    if(LUMITRA_PYTHON_INSTALL_DIR)
        set(LUMITRA_PYTHON_DEST ${LUMITRA_PYTHON_INSTALL_DIR})
        lumitra_origin_rpath(LumitraPython ${LUMITRA_PYTHON_INSTALL_DIR}/Lumitra)
    else()
        set(LUMITRA_PYTHON_VERSIONED lib/python${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}/dist-packages)
        install(CODE "
            if(CMAKE_INSTALL_PREFIX MATCHES \"^/usr/?$\")
                set(LUMITRA_PYTHON_DIR lib/python3/dist-packages)
            else()
                set(LUMITRA_PYTHON_DIR ${LUMITRA_PYTHON_VERSIONED})
            endif()")
        # Written into the install script as is, so read when installing.
        set(LUMITRA_PYTHON_DEST "\${LUMITRA_PYTHON_DIR}")
        lumitra_origin_rpath(LumitraPython ${LUMITRA_PYTHON_VERSIONED}/Lumitra)
    endif()
    # The package: the extension module, the __init__ that names its
    # classes, and the type hints with the py.typed that marks them.
    install(TARGETS LumitraPython LIBRARY DESTINATION ${LUMITRA_PYTHON_DEST}/Lumitra)
    get_target_property(LUMITRA_PYTHON_PACKAGE LumitraPython LIBRARY_OUTPUT_DIRECTORY)
    install(FILES ${LUMITRA_PYTHON_PACKAGE}/__init__.py ${LUMITRA_PYTHON_PACKAGE}/__init__.pyi
                  ${LUMITRA_PYTHON_PACKAGE}/py.typed
        DESTINATION ${LUMITRA_PYTHON_DEST}/Lumitra)
    install(FILES ${PROJECT_SOURCE_DIR}/python/site-hook/lumitra_uic.py ${PROJECT_SOURCE_DIR}/python/site-hook/lumitra_uic.pth
        DESTINATION ${LUMITRA_PYTHON_DEST})
    install(FILES ${PROJECT_SOURCE_DIR}/python/uic/lumitra.py DESTINATION ${LUMITRA_PYTHON_DEST}/lumitra_uic)
endif()

# Folders the uninstall never removes, even when empty: the prefix's
# standard folders, and Qt's and Python's folders, which hold other things.
# Relative ones are under the prefix installed to, which the install notes
# for the uninstall.
set(LUMITRA_KEEP_DIRS . ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_INCLUDEDIR} lib ${CMAKE_INSTALL_LIBDIR}
    ${CMAKE_INSTALL_LIBDIR}/cmake ${LUMITRA_PKGCONFIG_DIR})
if(TARGET LumitraDLib)
    lumitra_origin_rpath(LumitraDLib ${LUMITRA_DESIGNER_PLUGIN_DIR})
    install(TARGETS LumitraDLib LIBRARY DESTINATION ${LUMITRA_DESIGNER_PLUGIN_DIR})
    list(APPEND LUMITRA_KEEP_DIRS ${LUMITRA_DESIGNER_PLUGIN_DIR})
endif()
if(TARGET LumitraPython)
    if(LUMITRA_PYTHON_INSTALL_DIR)
        list(APPEND LUMITRA_KEEP_DIRS ${LUMITRA_PYTHON_INSTALL_DIR})
    else()
        list(APPEND LUMITRA_KEEP_DIRS lib/python3/dist-packages ${LUMITRA_PYTHON_VERSIONED})
    endif()
endif()
if(TARGET LumitraQuick)
    list(APPEND LUMITRA_KEEP_DIRS ${LUMITRA_QML_INSTALL_DIR})
endif()
list(JOIN LUMITRA_KEEP_DIRS "|" LUMITRA_KEEP_DIRS)
install(CODE "file(WRITE \"${PROJECT_BINARY_DIR}/install_prefix.txt\" \"\${CMAKE_INSTALL_PREFIX}\")")

add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
            -DPREFIX_FILE=${PROJECT_BINARY_DIR}/install_prefix.txt
            "-DKEEP_DIRS=${LUMITRA_KEEP_DIRS}"
            -P ${PROJECT_SOURCE_DIR}/cmake/LumitraUninstall.cmake
    COMMENT "Removing the installed Lumitra files"
    VERBATIM)

# Every export and install rule of the project: the CMake package for the
# build tree and for an installation, the library and its headers, the
# pkg-config file, the tools, LumitraDLib in Designer's plugin folder, and an
# uninstall target that removes what was installed.
include(CMakePackageConfigHelpers)

set(LUMITRA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Lumitra)

# Applications find the library with find_package(Lumitra), pointing
# Lumitra_DIR at this build tree or at an installation.
configure_file(${CMAKE_CURRENT_LIST_DIR}/LumitraConfig.cmake ${PROJECT_BINARY_DIR}/LumitraConfig.cmake COPYONLY)
export(TARGETS LumitraCore LumitraRLib NAMESPACE Lumitra:: FILE ${PROJECT_BINARY_DIR}/LumitraTargets.cmake)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/LumitraConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)

if(NOT LUMITRA_INSTALL)
    return()
endif()

install(TARGETS LumitraCore LumitraRLib EXPORT LumitraTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Lumitra)
install(EXPORT LumitraTargets NAMESPACE Lumitra:: DESTINATION ${LUMITRA_CMAKE_DIR})
install(FILES ${PROJECT_BINARY_DIR}/LumitraConfig.cmake ${PROJECT_BINARY_DIR}/LumitraConfigVersion.cmake
    DESTINATION ${LUMITRA_CMAKE_DIR})

# Designer looks for plugins in Qt's own plugin folder; with a prefix of one's
# own choosing the plugin goes under it (point QT_PLUGIN_PATH at
# <prefix>/lib/qt6/plugins then).
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
    set(LUMITRA_DEFAULT_PLUGIN_DIR ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/designer)
else()
    set(LUMITRA_DEFAULT_PLUGIN_DIR ${CMAKE_INSTALL_LIBDIR}/qt6/plugins/designer)
endif()
set(LUMITRA_DESIGNER_PLUGIN_DIR ${LUMITRA_DEFAULT_PLUGIN_DIR} CACHE PATH
    "Where LumitraDLib is installed (relative paths are under the install prefix)")

set(LUMITRA_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# $ORIGIN-relative run paths from an install folder to the library folder.
function(lumitra_origin_rpath target dir)
    if(IS_ABSOLUTE "${dir}")
        set(from "${dir}")
    else()
        set(from "${CMAKE_INSTALL_PREFIX}/${dir}")
    endif()
    file(RELATIVE_PATH rel "${from}" "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}")
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${rel};${CMAKE_INSTALL_FULL_LIBDIR}")
endfunction()

# RUNPATH is not inherited: the widget library finds the core beside it.
lumitra_origin_rpath(LumitraRLib ${CMAKE_INSTALL_LIBDIR})

# pkg-config finds the prefix from where the file lies, so a staged or moved
# install still works.
file(RELATIVE_PATH LUMITRA_PC_TO_PREFIX "${CMAKE_INSTALL_PREFIX}/${LUMITRA_PKGCONFIG_DIR}" "${CMAKE_INSTALL_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/lumitra.pc.in ${PROJECT_BINARY_DIR}/lumitra.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/lumitra.pc DESTINATION ${LUMITRA_PKGCONFIG_DIR})

# The tools find the library from bin/.
foreach(tool lumitra-demo lumitra-render)
    if(TARGET ${tool})
        lumitra_origin_rpath(${tool} ${CMAKE_INSTALL_BINDIR})
        install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()

# The QML module Lumitra: its library beside LumitraRLib, the plugin with
# qmldir and type description in Qt's QML folder for the default prefix, or
# under <prefix>/lib/qt6/qml (set QML_IMPORT_PATH to it then).
if(TARGET LumitraQuick)
    if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
        set(LUMITRA_DEFAULT_QML_DIR ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_QML})
    else()
        set(LUMITRA_DEFAULT_QML_DIR ${CMAKE_INSTALL_LIBDIR}/qt6/qml)
    endif()
    set(LUMITRA_QML_INSTALL_DIR ${LUMITRA_DEFAULT_QML_DIR} CACHE PATH
        "Where the QML module Lumitra is installed (relative paths are under the install prefix)")
    # RUNPATH is not inherited: the library finds LumitraCore beside it.
    lumitra_origin_rpath(LumitraQuick ${CMAKE_INSTALL_LIBDIR})
    install(TARGETS LumitraQuick LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
    lumitra_origin_rpath(LumitraQuickPlugin ${LUMITRA_QML_INSTALL_DIR}/Lumitra)
    install(TARGETS LumitraQuickPlugin LIBRARY DESTINATION ${LUMITRA_QML_INSTALL_DIR}/Lumitra)
    install(FILES ${LUMITRA_QML_BUILD_DIR}/Lumitra/qmldir ${LUMITRA_QML_BUILD_DIR}/Lumitra/LumitraQuick.qmltypes
        DESTINATION ${LUMITRA_QML_INSTALL_DIR}/Lumitra)
endif()

# The Python module and PyQt6's uic plugin for it, into the prefix's Python
# folder; the module finds the library from there.
if(TARGET LumitraPython)
    lumitra_origin_rpath(LumitraPython ${LUMITRA_PYTHON_INSTALL_DIR})
    install(TARGETS LumitraPython LIBRARY DESTINATION ${LUMITRA_PYTHON_INSTALL_DIR})
    # Its type hints, for IDEs and type checkers.
    get_target_property(LUMITRA_PYTHON_SITE LumitraPython LIBRARY_OUTPUT_DIRECTORY)
    install(FILES ${LUMITRA_PYTHON_SITE}/Lumitra.pyi ${LUMITRA_PYTHON_SITE}/py.typed
        DESTINATION ${LUMITRA_PYTHON_INSTALL_DIR})
    # PyQt6's uic reads its widget plugins from PyQt6/uic/widget-plugins
    # beside its own modules: with the prefix /usr this is that folder.
    install(FILES ${PROJECT_SOURCE_DIR}/python/uic/lumitra.py
        DESTINATION ${LUMITRA_PYTHON_INSTALL_DIR}/PyQt6/uic/widget-plugins)
endif()

# Folders the uninstall never removes, even when empty: the prefix's
# standard folders and Qt's plugin folder, which may hold other things.
set(LUMITRA_KEEP_DIRS ${CMAKE_INSTALL_PREFIX})
foreach(dir ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_INCLUDEDIR} lib ${CMAKE_INSTALL_LIBDIR}
            ${CMAKE_INSTALL_LIBDIR}/cmake ${LUMITRA_PKGCONFIG_DIR})
    list(APPEND LUMITRA_KEEP_DIRS ${CMAKE_INSTALL_PREFIX}/${dir})
endforeach()
if(TARGET LumitraDLib)
    lumitra_origin_rpath(LumitraDLib ${LUMITRA_DESIGNER_PLUGIN_DIR})
    install(TARGETS LumitraDLib LIBRARY DESTINATION ${LUMITRA_DESIGNER_PLUGIN_DIR})
    if(IS_ABSOLUTE "${LUMITRA_DESIGNER_PLUGIN_DIR}")
        list(APPEND LUMITRA_KEEP_DIRS ${LUMITRA_DESIGNER_PLUGIN_DIR})
    endif()
endif()
# The Python site folder is shared with every other Python package.
if(TARGET LumitraPython)
    if(IS_ABSOLUTE "${LUMITRA_PYTHON_INSTALL_DIR}")
        list(APPEND LUMITRA_KEEP_DIRS ${LUMITRA_PYTHON_INSTALL_DIR})
    else()
        list(APPEND LUMITRA_KEEP_DIRS ${CMAKE_INSTALL_PREFIX}/${LUMITRA_PYTHON_INSTALL_DIR})
    endif()
endif()
if(TARGET LumitraQuick AND IS_ABSOLUTE "${LUMITRA_QML_INSTALL_DIR}")
    list(APPEND LUMITRA_KEEP_DIRS ${LUMITRA_QML_INSTALL_DIR})
endif()
list(JOIN LUMITRA_KEEP_DIRS "|" LUMITRA_KEEP_DIRS)

add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
            "-DKEEP_DIRS=${LUMITRA_KEEP_DIRS}"
            -P ${PROJECT_SOURCE_DIR}/cmake/LumitraUninstall.cmake
    COMMENT "Removing the installed Lumitra files"
    VERBATIM)

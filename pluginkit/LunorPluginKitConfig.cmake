# The plug-in kit for Lunor定时系统 (LunorTime): find_package(LunorPluginKit) loads this file.
#
#   LunorPluginKit::PluginKit   header-only target: the include folder of LunorPlugin.h
#   lunor_add_plugin(<name> SOURCES <files...> [VERSION <a.b.c.d>] [OUTPUT_DIRECTORY <dir>])
#       builds the module <name>.dll from the sources (C or C++). The module:
#       - is a shared library named "<name>.dll", exporting only what LUNOR_PLUGIN_EXPORT marks;
#       - carries its file version (VERSION, default the project's version, padded to four
#         numbers) in an ELF note ".note.package", which the program's plug-in windows show;
#       - has its string literals compiled to code page 936: write the source in UTF-8, the
#         texts reach the program as GBK. The compiler is told GB18030
#         (-fexec-charset=GB18030), the standard that contains GBK and encodes every GBK
#         character with the same bytes: with "GBK" itself GCC refuses the C++20 standard
#         library, whose <chrono> holds a character GBK lacks ("µs");
#       - keeps no STB_GNU_UNIQUE symbol (-fno-gnu-unique), which would keep it mapped after
#         the program frees it.
#       The target is called <name>; link further libraries to it as usual.

cmake_minimum_required(VERSION 3.25)
include_guard(GLOBAL)

# Where the kit lies, for the functions below wherever they are called from.
set_property(GLOBAL PROPERTY LUNOR_PLUGINKIT_DIR "${CMAKE_CURRENT_LIST_DIR}")

if(NOT TARGET LunorPluginKit::PluginKit)
    add_library(lunor_pluginkit INTERFACE)
    add_library(LunorPluginKit::PluginKit ALIAS lunor_pluginkit)
    target_include_directories(lunor_pluginkit INTERFACE "${CMAKE_CURRENT_LIST_DIR}/include")
endif()

function(lunor_add_plugin name)
    cmake_parse_arguments(PLUGIN "" "VERSION;OUTPUT_DIRECTORY" "SOURCES" ${ARGN})
    if(NOT PLUGIN_SOURCES)
        message(FATAL_ERROR "lunor_add_plugin(${name}): no SOURCES")
    endif()
    if(NOT PLUGIN_VERSION)
        set(PLUGIN_VERSION "${PROJECT_VERSION}")
    endif()
    if(NOT PLUGIN_VERSION)
        set(PLUGIN_VERSION "0.0.0.0")
    endif()
    if(NOT PLUGIN_VERSION MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?(\\.[0-9]+)?$")
        message(FATAL_ERROR "lunor_add_plugin(${name}): VERSION '${PLUGIN_VERSION}' is not "
                            "one to four numbers joined by '.'")
    endif()
    string(REPLACE "." ";" parts "${PLUGIN_VERSION}")
    list(LENGTH parts count)
    while(count LESS 4)
        string(APPEND PLUGIN_VERSION ".0")
        math(EXPR count "${count} + 1")
    endwhile()

    add_library(${name} MODULE ${PLUGIN_SOURCES})
    target_link_libraries(${name} PRIVATE LunorPluginKit::PluginKit ${CMAKE_DL_LIBS})
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        SUFFIX ".dll"
        OUTPUT_NAME "${name}"
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    if(PLUGIN_OUTPUT_DIRECTORY)
        set_target_properties(${name} PROPERTIES
            LIBRARY_OUTPUT_DIRECTORY "${PLUGIN_OUTPUT_DIRECTORY}"
            RUNTIME_OUTPUT_DIRECTORY "${PLUGIN_OUTPUT_DIRECTORY}")
    endif()
    # Texts in code page 936 whatever the source's encoding (GB18030 writes GBK's characters
    # as GBK does). Only GCC converts literals (clang knows UTF-8 alone), so modules are built
    # with GCC (MinGW on Windows).
    foreach(language C CXX)
        if(DEFINED CMAKE_${language}_COMPILER_ID
           AND NOT CMAKE_${language}_COMPILER_ID STREQUAL ""
           AND NOT CMAKE_${language}_COMPILER_ID STREQUAL "GNU")
            message(FATAL_ERROR "lunor_add_plugin(${name}): modules are built with GCC, which "
                "compiles their texts to code page 936; the ${language} compiler is "
                "${CMAKE_${language}_COMPILER_ID}")
        endif()
    endforeach()
    target_compile_options(${name} PRIVATE
        -fexec-charset=GB18030 $<$<COMPILE_LANGUAGE:CXX>:-fno-gnu-unique>)
    if(WIN32)
        if(CMAKE_SIZEOF_VOID_P EQUAL 4)
            target_link_options(${name} PRIVATE "LINKER:--kill-at")
        endif()
    else()
        target_compile_definitions(${name} PRIVATE _GNU_SOURCE)
        _lunor_plugin_version_note(${name} "${PLUGIN_VERSION}")
    endif()
endfunction()

# The version note: owner "FDO", type 0xcafe1a7e, a JSON description with "version", in the
# section ".note.package" (the package metadata convention for executable files).
function(_lunor_plugin_version_note name version)
    set(json "{\"type\":\"lunortime-plugin\",\"name\":\"${name}\",\"version\":\"${version}\"}")
    string(LENGTH "${json}" length)
    math(EXPR LUNOR_NOTE_DESC_SIZE "${length} + 1")
    math(EXPR LUNOR_NOTE_DESC_PADDED "(${LUNOR_NOTE_DESC_SIZE} + 3) / 4 * 4")
    string(REPLACE "\"" "\\\"" LUNOR_NOTE_JSON "${json}")
    set(source "${CMAKE_CURRENT_BINARY_DIR}/lunor_plugin_notes/${name}.c")
    get_property(kit GLOBAL PROPERTY LUNOR_PLUGINKIT_DIR)
    configure_file("${kit}/cmake/VersionNote.c.in" "${source}" @ONLY)
    # The note is plain C, so that a C++-only project compiles it too.
    get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
    if(NOT "C" IN_LIST languages)
        set_source_files_properties("${source}" PROPERTIES LANGUAGE CXX)
    endif()
    target_sources(${name} PRIVATE "${source}")
endfunction()

# The build's settings as one generated header, "config/BuildConfig.h", for the targets that
# link lunor_build_config. No source folder holds it: the build writes it.

# The web site is a plain http(s) address of scheme and host (and maybe a path), or nothing.
string(REGEX REPLACE "/+$" "" LUNOR_WEBSITE_TRIMMED "${LUNOR_WEBSITE}")
if(NOT LUNOR_WEBSITE_TRIMMED STREQUAL ""
   AND NOT LUNOR_WEBSITE_TRIMMED MATCHES "^https?://[^/?#\"\\\\ ]+(/[^?#\"\\\\ ]*)?$")
    message(FATAL_ERROR "LUNOR_WEBSITE '${LUNOR_WEBSITE}' is not an http:// or https:// "
                        "address (or empty, for a build without a web site)")
endif()

# A value as the text of a C++ string literal.
function(_lunor_c_string out value)
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

_lunor_c_string(LUNOR_CONFIG_WEBSITE "${LUNOR_WEBSITE_TRIMMED}")
_lunor_c_string(LUNOR_CONFIG_AUTHOR_EMAIL "${LUNOR_AUTHOR_EMAIL}")
_lunor_c_string(LUNOR_CONFIG_TIME_SERVER "${LUNOR_TIME_SERVER}")
_lunor_c_string(LUNOR_CONFIG_APP_ID "${LUNOR_APP_ID}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/BuildConfig.h.in"
               "${CMAKE_BINARY_DIR}/generated/include/config/BuildConfig.h" @ONLY)

add_library(lunor_build_config INTERFACE)
target_include_directories(lunor_build_config INTERFACE "${CMAKE_BINARY_DIR}/generated/include")

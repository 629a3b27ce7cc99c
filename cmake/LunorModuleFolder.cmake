# Folders that build plug-in modules (the shipped operations, the tests' fixture modules)
# build them without sanitizer flags: modules are loaded into the program and into test
# processes, and an instrumented module would need the sanitizer runtime in every process
# that loads it. Called at the top of such a folder's CMakeLists.txt.
macro(lunor_build_modules_without_sanitizers)
    get_directory_property(_lunor_options COMPILE_OPTIONS)
    list(FILTER _lunor_options EXCLUDE REGEX "sanitize")
    set_directory_properties(PROPERTIES COMPILE_OPTIONS "${_lunor_options}")
    get_directory_property(_lunor_options LINK_OPTIONS)
    list(FILTER _lunor_options EXCLUDE REGEX "sanitize")
    set_directory_properties(PROPERTIES LINK_OPTIONS "${_lunor_options}")
endmacro()

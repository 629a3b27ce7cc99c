/*
 * LunorPlugin.h: the whole contract between Lunor定时系统 (LunorTime) and an operation module.
 *
 * Every operation a task performs comes from a module: a shared library named "<name>.dll" in
 * the folder "程序功能" beside the program ("程序功能/" of the program folder). A module
 * exports four functions with C linkage, declared below: GetName (required), Help, Parameter
 * and Run. The program uses a module like this, every time:
 *
 *     load the module -> look up the export it needs -> call it -> free the module
 *
 * So a module is loaded for ONE use and freed right after it:
 *   - the catalogue is rebuilt at every start: each module is loaded, GetName is called, and
 *     the module is freed;
 *   - the help button loads it for Help, adding a task loads it for Parameter, a task that
 *     falls due loads it for Run (and GetName when the user wants to confirm each run).
 * Nothing a module starts (threads, timers, windows, connections) may outlive the call that
 * started it, and a module keeps nothing in memory from one call to the next: whatever it
 * must remember, it stores itself. While a call waits in a window of the module, the program
 * keeps running: a second Run of the same module may begin before the first has returned
 * (the module is then loaded twice and unmapped at the last free), so Run must not rely on
 * state shared between calls.
 *
 * Texts: every text that crosses the boundary (names, help, parameters, "Temp.txt") is 8-bit
 * text in code page 936 (GBK), NUL-terminated. lunor_add_plugin() compiles string literals to
 * code page 936 (GCC's -fexec-charset; GB18030, which writes every GBK character as GBK does),
 * so a module's source is written in UTF-8 and its literals reach the program as GBK. Use
 * only characters that GBK has in texts for the program. File names and paths are the file
 * system's own (UTF-8).
 *
 * A complete module (C; the same compiles as C++):
 *
 *     #include <LunorPlugin.h>
 *     #include <stdio.h>
 *     #include <string.h>
 *
 *     LUNOR_PLUGIN_EXPORT const char *LUNOR_PLUGIN_CALL GetName(void) { return "问候"; }
 *
 *     LUNOR_PLUGIN_EXPORT const char *LUNOR_PLUGIN_CALL Help(void)
 *     {
 *         return "把参数写进程序文件夹里的 hello.txt。";
 *     }
 *
 *     LUNOR_PLUGIN_EXPORT bool LUNOR_PLUGIN_CALL Parameter(void)
 *     {
 *         // A real module asks the user in a dialog of its own here; false on Cancel.
 *         return lunor_write_parameter("你好，世界");
 *     }
 *
 *     LUNOR_PLUGIN_EXPORT void LUNOR_RUN_CALL Run(const char *param)
 *     {
 *         char path[4096];
 *         size_t length = lunor_program_folder(path, sizeof path);
 *         if (length == 0 || length + sizeof "hello.txt" > sizeof path)
 *             return;
 *         strcpy(path + length, "hello.txt");
 *         FILE *file = fopen(path, "ab");
 *         if (!file)
 *             return;
 *         fprintf(file, "%s\n", param ? param : "");
 *         fclose(file);
 *     }
 *
 * and its CMakeLists.txt:
 *
 *     cmake_minimum_required(VERSION 3.25)
 *     project(hello VERSION 1.0.0.0 LANGUAGES C)
 *     find_package(LunorPluginKit REQUIRED)
 *     lunor_add_plugin(hello SOURCES hello.c)
 *
 * Build it with "cmake -S . -B build -DLunorPluginKit_DIR=<the kit's folder>" and
 * "cmake --build build", then copy build/hello.dll into "程序功能/" of the program folder;
 * the operation "问候" is offered from the program's next start.
 *
 * The program itself includes this header with LUNOR_PLUGIN_TYPES_ONLY defined: it then
 * declares only the function types and the calling conventions, without the prototypes and the
 * helpers a module uses.
 */

#ifndef LUNOR_PLUGIN_H
#define LUNOR_PLUGIN_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if !defined(LUNOR_PLUGIN_TYPES_ONLY)
#include <stdio.h>
#include <string.h>
#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif
#endif

/* NOLINTBEGIN(modernize-use-using, modernize-redundant-void-arg, modernize-deprecated-headers,
   cppcoreguidelines-macro-usage, cppcoreguidelines-pro-bounds-pointer-arithmetic) */

#if defined(__cplusplus)
#define LUNOR_PLUGIN_EXTERN_C extern "C"
#else
#define LUNOR_PLUGIN_EXTERN_C
#endif

/* LUNOR_PLUGIN_EXPORT: C linkage, exported under its plain name. */
#if defined(_WIN32)
#define LUNOR_PLUGIN_EXPORT LUNOR_PLUGIN_EXTERN_C __declspec(dllexport)
#else
#define LUNOR_PLUGIN_EXPORT LUNOR_PLUGIN_EXTERN_C __attribute__((visibility("default")))
#endif

/*
 * The calling conventions, chosen here once for every platform:
 *
 *   LUNOR_PLUGIN_CALL  GetName, Help and Parameter. On 32-bit Windows the standard Windows
 *                      convention (stdcall: no arguments, result in EAX, EBX ESI EDI EBP kept);
 *                      elsewhere the platform's default C convention.
 *   LUNOR_RUN_CALL     Run. On 32-bit x86 the register convention: the one argument travels in
 *                      EAX, nothing is passed on the stack and Run removes nothing from it
 *                      (GCC and Clang: regparm(1); MSVC has no such convention, so 32-bit
 *                      Windows modules are built with MinGW or clang). Elsewhere the default
 *                      C convention.
 *
 * On 32-bit Windows, stdcall names are decorated ("_GetName@0"); the program looks the exports
 * up by their plain names, so lunor_add_plugin links such modules with --kill-at.
 */
#if defined(_WIN32) && defined(__i386__)
#define LUNOR_PLUGIN_CALL __attribute__((stdcall))
#elif defined(_WIN32) && defined(_M_IX86)
#define LUNOR_PLUGIN_CALL __stdcall
#else
#define LUNOR_PLUGIN_CALL
#endif

#if defined(__i386__)
#define LUNOR_RUN_CALL __attribute__((regparm(1)))
#else
#define LUNOR_RUN_CALL
#endif

/* The hand-off file of Parameter, in the program folder. */
#define LUNOR_PARAMETER_FILE "Temp.txt"

/*
 * GetName (REQUIRED: a module without it is never offered as an operation)
 *   Returns the operation's display name: the text of the operations list and of every task
 *   that uses the operation. The program copies the text up to its NUL and the text must stay
 *   readable until the module is freed (a string literal or static buffer); a null result
 *   reads as an empty name, and a module with an empty name, a name with a line break or
 *   '=', or a name starting with '[' or ';' is not offered. Names are matched without regard
 *   to case: two modules reporting the same name give one operation (the module listed later).
 */
typedef const char *(LUNOR_PLUGIN_CALL *LunorGetNameFunction)(void);

/*
 * Help (optional; without it the help button reports the module as broken)
 *   Returns the operation's help text, shown to the user as it is, line breaks ("\r\n")
 *   included. Same lifetime rule as GetName: the program shows the text straight from the
 *   returned address before it frees the module.
 */
typedef const char *(LUNOR_PLUGIN_CALL *LunorHelpFunction)(void);

/*
 * Parameter (optional; without it no task can be added with this operation)
 *   Asks the user for the operation's parameter, usually in a dialog of the module's own.
 *   When the user chose one: write it as the first line of "Temp.txt" in the program folder
 *   (lunor_write_parameter does exactly that) and return true. When the user cancelled: return
 *   false and leave "Temp.txt" alone. Only the low byte of the result counts.
 *   The program reads "Temp.txt" only after a true result, takes the text up to the first CR
 *   or LF as the parameter (a missing file gives an empty parameter) and deletes the file.
 *   A parameter is one line of code page 936 text with no NUL: it is shown in the task list,
 *   saved in the task list file and handed to Run unchanged each time the task falls due. A
 *   module chooses its own format; it should survive every character a user may type, and a
 *   parameter damaged by hand-editing the task list should give the user a clear message.
 */
typedef bool(LUNOR_PLUGIN_CALL *LunorParameterFunction)(void);

/*
 * Run (optional; without it a task that falls due reports the module as broken)
 *   Performs the operation with the task's parameter and returns when it is done (a window of
 *   the module's own may wait for the user; the program keeps serving its windows and timer
 *   meanwhile). The program waits for Run and frees the module right after it returns.
 *   The argument:
 *     - NULL when the parameter is empty;
 *     - otherwise the address of the first character of a copy that the program allocated for
 *       this one call and releases after Run returns (the module neither frees nor keeps it):
 *
 *         offset -8   int32_t   reference count, 1
 *         offset -4   int32_t   number of bytes of the text, without the NUL
 *         offset  0   the text (code page 936), then a NUL
 *
 *       lunor_parameter_length() reads the length.
 */
typedef void(LUNOR_RUN_CALL *LunorRunFunction)(const char *param);

#if !defined(LUNOR_PLUGIN_TYPES_ONLY)
/* The four exports. A module defines them with exactly these types (it may leave out the
   optional ones); the prototypes make the compiler check each definition against the
   contract. */
LUNOR_PLUGIN_EXPORT const char *LUNOR_PLUGIN_CALL GetName(void);
LUNOR_PLUGIN_EXPORT const char *LUNOR_PLUGIN_CALL Help(void);
LUNOR_PLUGIN_EXPORT bool LUNOR_PLUGIN_CALL Parameter(void);
LUNOR_PLUGIN_EXPORT void LUNOR_RUN_CALL Run(const char *param);

/* The length in bytes of Run's argument as the program recorded it; 0 for NULL. */
static inline size_t lunor_parameter_length(const char *param)
{
    int32_t length = 0;
    if (!param)
        return 0;
    memcpy(&length, param - 4, sizeof length);
    return length > 0 ? (size_t)length : 0;
}

/*
 * Writes the program folder (the folder above this module's folder, where "Temp.txt",
 * "CFG.dll" and "mission.mss" live) into `buffer`, with a trailing separator and a NUL.
 * Returns its length without the NUL; 0 when the module's own path cannot be found or the
 * folder does not fit into `size` bytes. The program always loads a module by its full path.
 */
static inline size_t lunor_program_folder(char *buffer, size_t size)
{
    const char *path = NULL;
    size_t length = 0;
    size_t separators = 0;
#if defined(_WIN32)
    char modulePath[MAX_PATH];
    HMODULE self = NULL;
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            (LPCSTR)(void *)&lunor_program_folder, &self))
        return 0;
    length = GetModuleFileNameA(self, modulePath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 0;
    path = modulePath;
#define LUNOR_IS_SEPARATOR(c) ((c) == '\\' || (c) == '/')
#else
    /* dladdr is a GNU extension: lunor_add_plugin compiles C modules with _GNU_SOURCE. */
    Dl_info info;
    memset(&info, 0, sizeof info);
    if (dladdr((void *)&lunor_program_folder, &info) == 0 || !info.dli_fname)
        return 0;
    path = info.dli_fname;
    length = strlen(path);
#define LUNOR_IS_SEPARATOR(c) ((c) == '/')
#endif
    /* Cut after the second separator from the end: "<folder>/程序功能/<module>.dll". */
    while (length > 0) {
        if (LUNOR_IS_SEPARATOR(path[length - 1]) && ++separators == 2)
            break;
        --length;
    }
#undef LUNOR_IS_SEPARATOR
    if (length == 0 || length + 1 > size)
        return 0;
    memcpy(buffer, path, length);
    buffer[length] = '\0';
    return length;
}

/*
 * The hand-off of Parameter: replaces "Temp.txt" in the program folder with `text` (code page
 * 936) followed by a line break. Returns false when the file could not be written completely
 * or when the text holds a line break, which would cut the parameter short.
 */
static inline bool lunor_write_parameter(const char *text)
{
    char path[4096];
    size_t folder = lunor_program_folder(path, sizeof path);
    size_t length = strlen(text);
    FILE *file = NULL;
    bool written = false;
    if (folder == 0 || folder + sizeof LUNOR_PARAMETER_FILE > sizeof path)
        return false;
    if (strpbrk(text, "\r\n"))
        return false;
    memcpy(path + folder, LUNOR_PARAMETER_FILE, sizeof LUNOR_PARAMETER_FILE);
    file = fopen(path, "wb");
    if (!file)
        return false;
    written = fwrite(text, 1, length, file) == length && fputs("\r\n", file) >= 0;
    return fclose(file) == 0 && written;
}

#endif /* !LUNOR_PLUGIN_TYPES_ONLY */

/* NOLINTEND(modernize-use-using, modernize-redundant-void-arg, modernize-deprecated-headers,
   cppcoreguidelines-macro-usage, cppcoreguidelines-pro-bounds-pointer-arithmetic) */

#endif /* LUNOR_PLUGIN_H */

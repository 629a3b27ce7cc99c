/*
 * An example operation module for Lunor定时系统, built from the plug-in kit alone:
 *
 *     cmake -S . -B build -DLunorPluginKit_DIR=<the kit's folder>
 *     cmake --build build
 *
 * and copy build/hello.dll into "程序功能/" of the program folder. The operation "问候" writes
 * its parameter, with the time it ran, as one line of "hello.txt" in the program folder.
 */

#include <LunorPlugin.h>

#include <stdio.h>
#include <string.h>
#include <time.h>

LUNOR_PLUGIN_EXPORT const char *LUNOR_PLUGIN_CALL GetName(void)
{
    return "问候";
}

LUNOR_PLUGIN_EXPORT const char *LUNOR_PLUGIN_CALL Help(void)
{
    return "问候：到时把参数和时间写进程序文件夹里的 hello.txt。\r\n"
           "这是插件开发包里的示例模块。";
}

LUNOR_PLUGIN_EXPORT bool LUNOR_PLUGIN_CALL Parameter(void)
{
    /* A module of a desktop program would ask in a dialog here and return false on Cancel. */
    return lunor_write_parameter("你好，世界");
}

LUNOR_PLUGIN_EXPORT void LUNOR_RUN_CALL Run(const char *param)
{
    char path[4096];
    char when[32];
    const time_t now = time(NULL);
    const size_t length = lunor_program_folder(path, sizeof path);
    FILE *file = NULL;
    if (length == 0 || length + sizeof "hello.txt" > sizeof path)
        return;
    memcpy(path + length, "hello.txt", sizeof "hello.txt");
    file = fopen(path, "ab");
    if (!file)
        return;
    strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", localtime(&now));
    /* The parameter is the program's copy: read it, never keep or free it. */
    fprintf(file, "%s %.*s\r\n", when, (int)lunor_parameter_length(param), param ? param : "");
    fclose(file);
}

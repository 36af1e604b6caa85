/* A stand-in Windows emulator for the tests that run real wine. It records how it was started
 * and ends as the test asks, all through its environment:
 *   LM_STANDIN_RECORD  file (a Windows path) that receives, in UTF-8, one line per argument
 *                      ("arg=..."), the working folder ("cwd=...") and each variable named in
 *                      LM_STANDIN_ENV ("env NAME=VALUE", "env NAME" when it is not set)
 *   LM_STANDIN_ENV     names of variables to record, separated by ";"
 *   LM_STANDIN_CRASH   set: writes through a null pointer (an access violation)
 *   LM_STANDIN_EXIT    exit code, decimal or 0x hexadecimal (default 0)
 */
#include <windows.h>
#include <shellapi.h>
#include <wchar.h>

static void put(HANDLE file, const wchar_t *text)
{
    char bytes[8192];
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, NULL, NULL);
    DWORD written;
    if (n > 1)
        WriteFile(file, bytes, (DWORD)(n - 1), &written, NULL);
}

static void record(const wchar_t *path)
{
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return;
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 0; i < argc; ++i) {
        put(file, L"arg=");
        put(file, argv[i]);
        put(file, L"\n");
    }
    wchar_t text[4096];
    GetCurrentDirectoryW(4096, text);
    put(file, L"cwd=");
    put(file, text);
    put(file, L"\n");
    wchar_t names[1024], *rest = NULL;
    if (GetEnvironmentVariableW(L"LM_STANDIN_ENV", names, 1024)) {
        for (wchar_t *name = wcstok_s(names, L";", &rest); name; name = wcstok_s(NULL, L";", &rest)) {
            put(file, L"env ");
            put(file, name);
            if (GetEnvironmentVariableW(name, text, 4096)) {
                put(file, L"=");
                put(file, text);
            }
            put(file, L"\n");
        }
    }
    CloseHandle(file);
}

int wmain(void)
{
    wchar_t value[1024];
    if (GetEnvironmentVariableW(L"LM_STANDIN_RECORD", value, 1024))
        record(value);
    if (GetEnvironmentVariableW(L"LM_STANDIN_CRASH", value, 1024)) {
        volatile int *nothing = NULL;
        *nothing = 1;
    }
    if (GetEnvironmentVariableW(L"LM_STANDIN_EXIT", value, 1024))
        ExitProcess((UINT)wcstoul(value, NULL, 0));
    return 0;
}

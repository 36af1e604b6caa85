/* A stand-in installer of a runtime component for the tests that run real wine: it writes the
 * component's uninstall entry, as real installers do, and ends with the code it is given.
 *   /key NAME      the entry's key under ...\CurrentVersion\Uninstall (default "LumoraStandIn")
 *   /name TEXT     its DisplayName (nothing is written without it)
 *   /view32        the 32-bit registry view (Wow6432Node in a 64-bit prefix)
 *   /exit CODE     exit code, decimal or 0x hexadecimal (default 0)
 */
#include <windows.h>
#include <shellapi.h>
#include <wchar.h>

int wmain(void)
{
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const wchar_t *key = L"LumoraStandIn", *name = NULL;
    REGSAM view = KEY_WOW64_64KEY;
    UINT code = 0;
    for (int i = 1; i < argc; ++i) {
        if (!wcscmp(argv[i], L"/key") && i + 1 < argc)
            key = argv[++i];
        else if (!wcscmp(argv[i], L"/name") && i + 1 < argc)
            name = argv[++i];
        else if (!wcscmp(argv[i], L"/view32"))
            view = KEY_WOW64_32KEY;
        else if (!wcscmp(argv[i], L"/exit") && i + 1 < argc)
            code = (UINT)wcstoul(argv[++i], NULL, 0);
    }
    if (name) {
        wchar_t path[512] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
        wcsncat(path, key, 256);
        HKEY entry;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, NULL, 0, KEY_WRITE | view, NULL, &entry, NULL) != ERROR_SUCCESS)
            return 2;
        RegSetValueExW(entry, L"DisplayName", 0, REG_SZ, (const BYTE *)name, (DWORD)((wcslen(name) + 1) * sizeof(wchar_t)));
        RegCloseKey(entry);
    }
    ExitProcess(code);
}

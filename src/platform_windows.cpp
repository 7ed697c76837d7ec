// Platform, Windows: names as UTF-16 in any script, opened and compared by the wide-character API.
#include <windows.h>  // before the other Windows headers, which need its definitions

#include <io.h>
#include <shellapi.h>

#include "platform.h"

namespace klasdump {

// The process's own command line, split as the C runtime splits it, without wildcard expansion.
const wchar_t* const* command_line(int& argc, char** /*argv*/)
{
    const wchar_t* const* const args = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (args == nullptr) argc = 0;  // ends in the usage message
    return args;
}

std::FILE* open_input(const wchar_t* name)
{
    return _wfopen(name, L"rb");
}

std::FILE* open_listing(const wchar_t* name)
{
    return _wfopen(name, L"w");
}

// One file is one volume serial number and file index, under whatever spelling it was named.
bool same_file(std::FILE* input, const wchar_t* output)
{
    const HANDLE out =
        CreateFileW(output, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
    }
    bool same = true;
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    const auto in = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(input)));
    if (GetFileType(out) != FILE_TYPE_DISK) {
        same = false;  // a device such as NUL or CON
    } else if (GetFileInformationByHandle(in, &a) != 0 &&
               GetFileInformationByHandle(out, &b) != 0) {
        same = a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
               a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    }
    CloseHandle(out);
    return same;
}

}  // namespace klasdump

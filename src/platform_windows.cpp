// Platform, Windows: names as UTF-16 in any script, opened and compared by the wide-character API.
#include <windows.h>  // before the other Windows headers, which need its definitions

#include <io.h>

#include "platform.h"

// The C runtime's argument splitter, which its start-up calls for a wide main; declared here, as
// no public header does.
struct startup_info {
    int new_mode;
};
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment, int glob,
                              startup_info* info);

namespace klasdump {

// The C runtime's own split of the command line, in its wide form so that names in every script
// arrive intact, and without wildcard expansion (the 0 argument).
const wchar_t* const* command_line(int& argc, char** /*argv*/)
{
    wchar_t** args = nullptr;
    wchar_t** environment = nullptr;
    startup_info info{};
    if (__wgetmainargs(&argc, &args, &environment, 0, &info) != 0) argc = 0;  // usage message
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

// One file is one volume serial number and file index, under whatever spelling it was named. A
// pipe or a device such as NUL or CON holds no file that the output could truncate.
Sameness same_file(std::FILE* input, const wchar_t* output)
{
    const auto in = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(input)));
    if (GetFileType(in) != FILE_TYPE_DISK) return Sameness::other;
    const HANDLE out =
        CreateFileW(output, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Sameness::other
                                                                              : Sameness::unknown;
    }
    Sameness sameness = Sameness::unknown;
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    if (GetFileType(out) != FILE_TYPE_DISK) {
        sameness = Sameness::other;
    } else if (GetFileInformationByHandle(in, &a) != 0 &&
               GetFileInformationByHandle(out, &b) != 0) {
        const bool same = a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                          a.nFileIndexHigh == b.nFileIndexHigh &&
                          a.nFileIndexLow == b.nFileIndexLow;
        sameness = same ? Sameness::same : Sameness::other;
    }
    CloseHandle(out);
    return sameness;
}

}  // namespace klasdump

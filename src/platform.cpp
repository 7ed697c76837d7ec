// Platform: opening files by their command-line names, and telling whether two name one file.
#include "platform.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>

#include <cerrno>
#endif

namespace klasdump {

#if defined(_WIN32)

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

#else

std::FILE* open_input(const char* name)
{
    return std::fopen(name, "rb");
}

std::FILE* open_listing(const char* name)
{
    return std::fopen(name, "w");
}

// One file is one device and inode number, under whatever spelling or link it was named.
bool same_file(std::FILE* input, const char* output)
{
    struct stat a {};
    struct stat b {};
    if (stat(output, &b) != 0) return errno != ENOENT && errno != ENOTDIR;
    if (fstat(fileno(input), &a) != 0) return true;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

#endif

}  // namespace klasdump

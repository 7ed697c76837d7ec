// Platform, Windows: names as UTF-16 in any script, opened and compared by the wide-character API.
#include <windows.h>  // before the other Windows headers, which need its definitions

#include <fcntl.h>
#include <io.h>

#include <cstring>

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

namespace {

HANDLE handle_of(std::FILE* f)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
}

// The file index of a handle that answers only that, with its creation time: Wine can't tell the
// volume of a standard handle that it inherited from a Unix descriptor.
bool index_and_time(HANDLE h, ULONGLONG& index, LARGE_INTEGER& created)
{
    FILE_ID_INFO id{};
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(h, FileIdInfo, &id, sizeof id) == 0 ||
        GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) == 0) {
        return false;
    }
    std::memcpy(&index, id.FileId.Identifier, sizeof index);  // the low 64 bits, as on NTFS
    created = basic.CreationTime;
    return true;
}

// One file is one volume serial number and file index, under whatever spelling or handle it was
// opened. A pipe, the console or a device such as NUL holds no file that a listing could overwrite.
Sameness same_handle(HANDLE input, HANDLE output)
{
    if (GetFileType(input) != FILE_TYPE_DISK || GetFileType(output) != FILE_TYPE_DISK) {
        return Sameness::other;
    }
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    if (GetFileInformationByHandle(input, &a) == 0) return Sameness::unknown;
    if (GetFileInformationByHandle(output, &b) != 0) {
        const bool same = a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                          a.nFileIndexHigh == b.nFileIndexHigh &&
                          a.nFileIndexLow == b.nFileIndexLow;
        return same ? Sameness::same : Sameness::other;
    }
    // Without the output's volume, another index is another file; the same index with the same
    // creation time is taken for the same file, and with another time nothing can be told.
    ULONGLONG index = 0;
    LARGE_INTEGER created{};
    if (!index_and_time(output, index, created)) return Sameness::unknown;
    if (index != (ULONGLONG{a.nFileIndexHigh} << 32 | a.nFileIndexLow)) return Sameness::other;
    const bool same_time = static_cast<DWORD>(created.LowPart) == a.ftCreationTime.dwLowDateTime &&
                           static_cast<DWORD>(created.HighPart) == a.ftCreationTime.dwHighDateTime;
    return same_time ? Sameness::same : Sameness::unknown;
}

// The listing's stream on an open handle, in text mode as "w" gives; the stream owns the handle.
std::FILE* text_stream(HANDLE h)
{
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_TEXT);
    if (fd == -1) {
        CloseHandle(h);
        return nullptr;
    }
    std::FILE* const file = _fdopen(fd, "w");
    if (file == nullptr) _close(fd);
    return file;
}

}  // namespace

Sameness same_file(std::FILE* input, std::FILE* output)
{
    return same_handle(handle_of(input), handle_of(output));
}

// As _wfopen's "w", but the file is emptied only once the opened file is known to be another than
// the input. Shared for reading and writing, as _wfopen shares it.
Listing open_listing(const wchar_t* name, std::FILE* input)
{
    const HANDLE h =
        CreateFileW(name, GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {nullptr, Sameness::other};
    const Sameness sameness = same_handle(handle_of(input), h);
    if (sameness != Sameness::other || (GetFileType(h) == FILE_TYPE_DISK && SetEndOfFile(h) == 0)) {
        CloseHandle(h);
        return {nullptr, sameness};
    }
    return {text_stream(h), sameness};
}

}  // namespace klasdump

// Platform, Windows: names as UTF-16 in any script, opened and compared by the wide-character API.
#include <windows.h>  // before the other Windows headers, which need its definitions

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <array>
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

std::ptrdiff_t read_some(std::FILE* input, std::uint8_t* to, std::size_t n)
{
    return _read(_fileno(input), to, static_cast<unsigned>(std::min<std::size_t>(n, 1 << 30)));
}

bool write_all(std::FILE* output, const char* from, std::size_t n)
{
    return std::fwrite(from, 1, n, output) == n && std::ferror(output) == 0;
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

// A handle of its own that reads the file open on h, with its own file position; null if none.
HANDLE reader_of(HANDLE h)
{
    const HANDLE reader =
        ReOpenFile(h, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
    return reader == INVALID_HANDLE_VALUE ? nullptr : reader;
}

// Reads n bytes; false when the file gives fewer.
bool read_all(HANDLE h, char* to, DWORD n)
{
    while (n > 0) {
        DWORD got = 0;
        if (ReadFile(h, to, n, &got, nullptr) == 0 || got == 0) return false;
        to += got;
        n -= got;
    }
    return true;
}

// The blocks that the contents are compared in.
std::array<std::array<char, 1 << 14>, 2> blocks;

// Whether the two files' first size bytes differ, each read through a handle of its own so that
// neither stream moves; a read that fails can't tell them apart.
bool bytes_differ(HANDLE input, HANDLE output, ULONGLONG size)
{
    for (ULONGLONG at = 0; at < size;) {
        const auto n = static_cast<DWORD>(std::min<ULONGLONG>(size - at, blocks[0].size()));
        if (!read_all(input, blocks[0].data(), n) || !read_all(output, blocks[1].data(), n)) {
            return false;
        }
        if (std::memcmp(blocks[0].data(), blocks[1].data(), n) != 0) return true;
        at += n;
    }
    return false;
}

// Another volume and index can still be the input seen through another mount (a network share,
// a FUSE view under wine): an output of the input's size whose bytes are the input's can't be told
// apart from it.
Sameness by_content(HANDLE input, HANDLE output)
{
    LARGE_INTEGER a{};
    LARGE_INTEGER b{};
    if (GetFileSizeEx(input, &a) == 0 || GetFileSizeEx(output, &b) == 0) return Sameness::unknown;
    if (b.QuadPart == 0 || a.QuadPart != b.QuadPart) return Sameness::other;
    const HANDLE in = reader_of(input);
    const HANDLE out = reader_of(output);
    const bool differ = in != nullptr && out != nullptr &&
                        bytes_differ(in, out, static_cast<ULONGLONG>(b.QuadPart));
    if (in != nullptr) CloseHandle(in);
    if (out != nullptr) CloseHandle(out);
    return differ ? Sameness::other : Sameness::unknown;
}

// One file is one volume serial number and file index, under whatever spelling or handle it was
// opened. A pipe, the console or a device such as NUL holds no file that a listing could overwrite.
Sameness same_identity(HANDLE input, HANDLE output)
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

Sameness same_handle(HANDLE input, HANDLE output)
{
    const Sameness identity = same_identity(input, output);
    if (identity != Sameness::other || GetFileType(input) != FILE_TYPE_DISK ||
        GetFileType(output) != FILE_TYPE_DISK) {
        return identity;
    }
    return by_content(input, output);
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

// Removes a file that this run created and then refused, by a handle on it rather than by name.
void remove_created(HANDLE h)
{
    const HANDLE remover =
        ReOpenFile(h, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
    if (remover == INVALID_HANDLE_VALUE) return;
    FILE_DISPOSITION_INFO remove{TRUE};
    SetFileInformationByHandle(remover, FileDispositionInfo, &remove, sizeof remove);
    CloseHandle(remover);
}

}  // namespace

Sameness same_file(std::FILE* input, std::FILE* output)
{
    return same_handle(handle_of(input), handle_of(output));
}

// Windows extends a file as it is written; nothing is reserved ahead.
void reserve_ahead(std::FILE* /*output*/, std::uint64_t /*end*/) {}
void release_reserve(std::FILE* /*output*/) {}

// The name is opened for its attributes alone, which needs no right to read the file.
Sameness same_named(const wchar_t* name, std::FILE* stream)
{
    const HANDLE output = handle_of(stream);
    if (GetFileType(output) != FILE_TYPE_DISK) return Sameness::other;
    const HANDLE h = CreateFileW(name, FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        const bool absent = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return absent ? Sameness::other : Sameness::unknown;
    }
    Sameness sameness = same_identity(h, output);
    // Another mount's view of the class file (a share, a FUSE view under wine) shows it under
    // another volume and index, and its bytes can't be read here: a file of its size can't be
    // told from it.
    LARGE_INTEGER a{};
    LARGE_INTEGER b{};
    if (sameness == Sameness::other && GetFileSizeEx(h, &a) != 0 &&
        GetFileSizeEx(output, &b) != 0 && a.QuadPart == b.QuadPart) {
        sameness = Sameness::unknown;
    }
    CloseHandle(h);
    return sameness;
}

// As _wfopen's "w", but the file is emptied only once the opened file is known to be another than
// the input. Shared for reading and writing, as _wfopen shares it.
Listing open_listing(const wchar_t* name, std::FILE* input)
{
    const HANDLE h = CreateFileW(name, GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {nullptr, Sameness::other};
    const bool created = GetLastError() != ERROR_ALREADY_EXISTS;
    const Sameness sameness = same_handle(handle_of(input), h);
    if (sameness != Sameness::other) {
        if (created) remove_created(h);
        CloseHandle(h);
        return {nullptr, sameness};
    }
    // The stream is made before the file is emptied: a refused output keeps its content.
    std::FILE* const file = text_stream(h);
    LARGE_INTEGER size{};
    const bool empty = GetFileSizeEx(h, &size) != 0 && size.QuadPart == 0;
    if (file != nullptr && GetFileType(h) == FILE_TYPE_DISK && !empty && SetEndOfFile(h) == 0) {
        std::fclose(file);
        return {nullptr, sameness};
    }
    return {file, sameness};
}

}  // namespace klasdump

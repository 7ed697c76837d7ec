// Platform: the target switches and every difference between the systems. The functions are in
// platform_posix.cpp or platform_windows.cpp, whichever the build takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace klasdump {

// The target switches: the DOS target writes every newline as CR LF; the page's build records
// every item and table it lists.
constexpr bool dos_target = KLASDUMP_DOS;
constexpr bool recording = KLASDUMP_RECORD;

#if defined(_WIN32)
using native_char = wchar_t;              // Windows passes names as UTF-16, in any script
constexpr bool runtime_text_mode = true;  // "w" streams and stdout write "\n" as CR LF

inline void write_char(int c, std::FILE* f)
{
    _putc_nolock(c, f);
}
#else
using native_char = char;
constexpr bool runtime_text_mode = false;  // a newline stays one line feed

inline void write_char(int c, std::FILE* f)
{
    putc_unlocked(c, f);
}
#endif

static_assert(dos_target || !runtime_text_mode,
              "a runtime with text mode writes CR LF: DOS target");

// The program writes the CR of a DOS newline itself only where the runtime does not.
constexpr bool write_own_cr = dos_target && !runtime_text_mode;
inline constexpr std::string_view newline = write_own_cr ? "\r\n" : "\n";

// The arguments as the system passes them: argv itself, or on Windows the UTF-16 command line,
// whose count replaces argc.
const native_char* const* command_line(int& argc, char** argv);

std::FILE* open_input(const native_char* name);  // binary read, "rb"

// One read of the input's descriptor: what it holds now, up to n bytes, so that a pipe yields what
// it has; 0 at the end of the input, less than 0 where it can't be read.
std::ptrdiff_t read_some(std::FILE* input, std::uint8_t* to, std::size_t n);

// Writes n bytes to the output's descriptor, in as many writes as the system takes; false when
// it took fewer. On a text-mode runtime through the stream, which writes "\n" as CR LF.
bool write_all(std::FILE* output, const char* from, std::size_t n);

// A named listing that is a regular file has its disk blocks reserved ahead of its writes, a step
// past each write that reaches the reserved end, where the system offers it and trims what is
// left (Linux: ext2 to ext4, xfs, btrfs); its size stays what was written. No block is reserved
// past the file-size limit; a refusal ends the reserving and gives back what it kept. Once blocks
// are reserved, SIGINT, SIGTERM, SIGHUP and SIGPIPE trim them before they end the run, so only an
// uncaught end (SIGKILL, a power cut) leaves them, at most a step. release_reserve trims the
// blocks past the end before the close.
inline constexpr std::uint64_t reserve_step = std::uint64_t{1} << 22;
void reserve_ahead(std::FILE* output, std::uint64_t end);
void release_reserve(std::FILE* output);

// Whether an output is the open input file: the output may not be written then.
enum class Sameness {
    same,     // one file under two names or two handles
    other,    // another file, or input or output no disk file (a pipe, a terminal, a device)
    unknown,  // the files could not be looked up
};

// Whether the open output stream is the open input file.
Sameness same_file(std::FILE* input, std::FILE* output);

// Whether a stream is the file of a name that could not be opened, looked up without opening it
// (no read right is needed). Where the name can't be looked up but exists, a stream that may hold
// a file (a regular file, a disk) can't be told from it.
Sameness same_named(const native_char* name, std::FILE* stream);

// The named listing, opened for text writing ("w"). The file is opened without being emptied,
// compared with the input as opened, and emptied only when it is another file, so no change of
// the name can make the program truncate the class file. file is null unless sameness is other
// and every step succeeded.
struct Listing {
    std::FILE* file;
    Sameness sameness;
};
Listing open_listing(const native_char* name, std::FILE* input);

}  // namespace klasdump

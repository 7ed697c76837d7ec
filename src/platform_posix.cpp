// Platform, POSIX: files opened by their command-line names, and whether two open files are one.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/vfs.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <limits>

#include "platform.h"

namespace klasdump {

namespace {

// A pipe, a socket or a character device holds no file that a listing could overwrite.
bool holds_file(const struct stat& s)
{
    return !S_ISFIFO(s.st_mode) && !S_ISSOCK(s.st_mode) && !S_ISCHR(s.st_mode);
}

// Two nodes of one device stand for the same device; every other file is its device and inode.
bool same_identity(const struct stat& a, const struct stat& b)
{
    const bool block = S_ISBLK(a.st_mode) && S_ISBLK(b.st_mode);
    const bool character = S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode);
    if (block || character) return a.st_rdev == b.st_rdev;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Reads n bytes at offset; false when the file gives fewer.
bool read_at(int fd, char* to, std::size_t n, off_t offset)
{
    while (n > 0) {
        const ssize_t got = pread(fd, to, n, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        to += got;
        n -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}

// The blocks that the contents are compared in.
std::array<std::array<char, 1 << 14>, 2> blocks;

// Whether the two files' first size bytes differ, read at a position so that neither stream
// moves; a read that fails can't tell them apart.
bool bytes_differ(int input, int output, off_t size)
{
    for (off_t at = 0; at < size;) {
        const auto n = static_cast<std::size_t>(std::min<off_t>(size - at, blocks[0].size()));
        if (!read_at(input, blocks[0].data(), n, at) || !read_at(output, blocks[1].data(), n, at)) {
            return false;
        }
        if (std::memcmp(blocks[0].data(), blocks[1].data(), n) != 0) return true;
        at += static_cast<off_t>(n);
    }
    return false;
}

// The name of a descriptor in a folder of descriptors ("/dev/fd/" and its number), NUL-terminated.
std::array<char, 32> descriptor_name(std::string_view folder, int fd)
{
    std::array<char, 32> name{};
    char* const digits = std::copy(folder.begin(), folder.end(), name.data());
    std::to_chars(digits, name.data() + name.size() - 1, fd);
    return name;
}

// A descriptor that reads the file open on fd: fd itself where it was opened for reading, else
// the file opened again by name (its own, or /dev/fd/N) and seen to be the same file; -1 if none.
int reader_of(int fd, const struct stat& s, const char* name)
{
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) != O_WRONLY) return fd;
    const std::array<char, 32> fd_name = descriptor_name("/dev/fd/", fd);
    if (name == nullptr) name = fd_name.data();
    const int reader = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (reader < 0) return -1;
    struct stat r {};
    if (fstat(reader, &r) != 0 || !same_identity(r, s)) {
        close(reader);
        return -1;
    }
    return reader;
}

// Another device and inode can still be the input seen through another mount (an overlay, a FUSE
// pass-through): an output of the input's size whose bytes are the input's can't be told apart.
Sameness by_content(int input, const struct stat& in, int output, const struct stat& out,
                    const char* name)
{
    if (!S_ISREG(in.st_mode) || !S_ISREG(out.st_mode) || out.st_size == 0 ||
        out.st_size != in.st_size) {
        return Sameness::other;
    }
    const int reader = reader_of(output, out, name);
    if (reader < 0) return Sameness::unknown;
    const bool differ = bytes_differ(input, reader, out.st_size);
    if (reader != output) close(reader);
    return differ ? Sameness::other : Sameness::unknown;
}

// One file is one device and inode number, under whatever name, link or descriptor it was opened.
// output: the output's status, or null where it could not be read; name: the output's name, if any.
Sameness same_descriptor(int input, int output, const struct stat* out, const char* name)
{
    struct stat in {};
    if (fstat(input, &in) != 0) return Sameness::unknown;
    if (!holds_file(in)) return Sameness::other;
    if (out == nullptr) return Sameness::unknown;
    if (!holds_file(*out)) return Sameness::other;
    if (same_identity(in, *out)) return Sameness::same;
    return by_content(input, in, output, *out, name);
}

// The class file where it could not be opened for reading, held by its path alone for the lookup
// of the standard streams; -1 where none is held.
int unopened = -1;

// The reserving of a named regular listing's blocks ahead of its writes. The signal handler reads
// the descriptor, so it is of a type that a handler may read; only Linux reserves, so elsewhere
// the reserved end and the limit are never read.
int listing_fd = -1;                          // the named listing where blocks may be reserved
bool reserving = false;                       // whether the next write past reserved reserves more
[[maybe_unused]] std::uint64_t reserved = 0;  // how far its blocks are reserved
[[maybe_unused]] std::uint64_t size_limit = 0;  // the file-size limit: none reserved past it
volatile std::sig_atomic_t reserve_fd = -1;  // the listing, while it may hold blocks past its end

// Frees the blocks past the end of the file: truncating it to its own size drops what was
// reserved past it. Where that fails they stay, and no byte of the listing changes.
void trim(int fd)
{
    struct stat s {};
    if (fstat(fd, &s) == 0) {
        [[maybe_unused]] const int trimmed = ftruncate(fd, s.st_size);
    }
}

#if defined(__linux__)
// The signals that end a run and can be caught: each trims the listing first.
constexpr std::array<int, 4> trimming_signals = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Trims the listing's blocks past its end, then ends the run by the same signal, whose action is
// the default again (SA_RESETHAND) and which is not held off (SA_NODEFER). Only calls that a
// signal handler may make.
extern "C" void trim_and_end(int signal)
{
    const int fd = reserve_fd;
    struct stat s {};
    if (fd >= 0 && fstat(fd, &s) == 0) {
        [[maybe_unused]] const int trimmed = ftruncate(fd, s.st_size);
    }
    std::raise(signal);
}

// From the first reservation on, the trimming signals trim the listing before they end the run.
// Only a signal whose action is the default gets it: one that the run was started to ignore stays
// ignored, and one that a harness around the lister handles stays its own.
void trim_on_signals(int fd)
{
    reserve_fd = fd;
    for (const int signal : trimming_signals) {
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 ||
            old.sa_handler != SIG_DFL) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = trim_and_end;
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

// File systems whose blocks reserved past a file's end are freed by truncating it to its size:
// ext2 to ext4, xfs, btrfs. Elsewhere nothing is reserved.
bool trims_reserve(int fd)
{
    constexpr std::array<long, 3> trimming = {0xef53, 0x58465342, 0x9123683e};
    struct statfs s {};
    return fstatfs(fd, &s) == 0 && std::find(trimming.begin(), trimming.end(),
                                             static_cast<long>(s.f_type)) != trimming.end();
}
#endif

// Where the listing's blocks may be reserved: a regular file on a file system that trims them,
// up to the file-size limit, past which a reservation would end the run.
void plan_reserve(int fd, const struct stat& s)
{
#if defined(__linux__)
    struct rlimit limit {};
    if (!S_ISREG(s.st_mode) || !trims_reserve(fd) || getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
    size_limit = limit.rlim_cur == RLIM_INFINITY ? std::numeric_limits<std::uint64_t>::max()
                                                 : static_cast<std::uint64_t>(limit.rlim_cur);
    listing_fd = fd;
    reserving = true;
    reserved = 0;
#else
    static_cast<void>(fd);
    static_cast<void>(s);
#endif
}

// Removes the name of an output that this run created and then refused, while it still names an
// empty file.
void remove_created(const char* name)
{
    struct stat s {};
    if (lstat(name, &s) == 0 && S_ISREG(s.st_mode) && s.st_size == 0) unlink(name);
}

}  // namespace

const char* const* command_line(int& /*argc*/, char** argv)
{
    return argv;
}

std::FILE* open_input(const char* name)
{
#if defined(__linux__)
    // The name is resolved once: the file it names is held by its path alone and opened through
    // that descriptor, so the lookup of a file that can't be read asks the very file the open met.
    const int path = open(name, O_PATH | O_CLOEXEC);
    if (path < 0) return nullptr;
    const int fd = open(descriptor_name("/proc/self/fd/", path).data(), O_RDONLY);
    if (fd < 0 && errno != ENOENT && errno != EMFILE && errno != ENFILE) {
        unopened = path;
        return nullptr;
    }
    // Without /proc or with no descriptor to spare, the name is opened as it stands.
    if (fd < 0) {
        close(path);
        return std::fopen(name, "rb");
    }
    // The class file takes the lowest free descriptor, as an open by name gives it: with standard
    // input closed it is descriptor 0, never a standard stream's.
    const int input_fd = dup2(fd, path) == path ? path : fd;
    if (input_fd == path) {
        close(fd);
    } else {
        close(path);
    }
    std::FILE* const input = fdopen(input_fd, "rb");
    if (input == nullptr) close(input_fd);
    return input;
#else
    return std::fopen(name, "rb");
#endif
}

std::ptrdiff_t read_some(std::FILE* input, std::uint8_t* to, std::size_t n)
{
    for (;;) {
        const ssize_t got = read(fileno(input), to, n);
        if (got >= 0 || errno != EINTR) return got;
    }
}

bool write_all(std::FILE* output, const char* from, std::size_t n)
{
    while (n > 0) {
        const ssize_t put = write(fileno(output), from, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        from += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

Sameness same_file(std::FILE* input, std::FILE* output)
{
    struct stat b {};
    const int fd = fileno(output);
    return same_descriptor(fileno(input), fd, fstat(fd, &b) == 0 ? &b : nullptr, nullptr);
}

Sameness same_named(const char* name, std::FILE* stream)
{
    struct stat s {};
    if (fstat(fileno(stream), &s) != 0) return Sameness::unknown;
    if (!holds_file(s)) return Sameness::other;
    struct stat n {};
    if ((unopened >= 0 ? fstat(unopened, &n) : stat(name, &n)) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? Sameness::other : Sameness::unknown;
    }
    if (same_identity(n, s)) return Sameness::same;
    // Another mount's view of the class file (an overlay, a FUSE mount) shows it under another
    // device and inode, and its bytes can't be read here: a file of its size can't be told from it.
    const bool sized_alike = S_ISREG(n.st_mode) && S_ISREG(s.st_mode) && n.st_size == s.st_size;
    return sized_alike ? Sameness::unknown : Sameness::other;
}

void reserve_ahead([[maybe_unused]] std::FILE* output, [[maybe_unused]] std::uint64_t end)
{
#if defined(__linux__)
    const int fd = fileno(output);
    if (fd != listing_fd || !reserving || end <= reserved) return;
    const std::uint64_t to = std::min(end + reserve_step, size_limit);
    if (to <= reserved) {
        reserving = false;
        return;
    }
    if (reserve_fd != fd) trim_on_signals(fd);
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(reserved),
                  static_cast<off_t>(to - reserved)) != 0) {
        // A refusal (a full disk) may keep a part of the blocks: they are given back at once.
        reserving = false;
        trim(fd);
        return;
    }
    reserved = to;
#endif
}

void release_reserve(std::FILE* output)
{
    const int fd = fileno(output);
    if (fd != listing_fd) return;
    listing_fd = -1;
    reserving = false;
    if (reserve_fd == fd) trim(fd);
    reserve_fd = -1;
}

// As fopen's "w", but O_TRUNC waits until the opened file is known to be another than the input,
// and its stream is made before it is emptied: a refused output keeps its content.
Listing open_listing(const char* name, std::FILE* input)
{
    int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
    const bool created = fd >= 0;
    if (!created && errno == EEXIST) fd = open(name, O_WRONLY | O_CREAT, 0666);
    if (fd < 0) return {nullptr, Sameness::other};
    struct stat b {};
    const bool known = fstat(fd, &b) == 0;
    const Sameness sameness = same_descriptor(fileno(input), fd, known ? &b : nullptr, name);
    std::FILE* file = sameness == Sameness::other ? fdopen(fd, "w") : nullptr;
    // A new or empty file needs no emptying.
    if (file != nullptr && S_ISREG(b.st_mode) && b.st_size != 0 && ftruncate(fd, 0) != 0) {
        std::fclose(file);
        return {nullptr, sameness};
    }
    if (file == nullptr) {
        close(fd);
        if (created) remove_created(name);
    } else {
        plan_reserve(fd, b);
    }
    return {file, sameness};
}

}  // namespace klasdump

// Platform, node: the program's calls on descriptors reach the real ones, through node's fs.
mergeInto(LibraryManager.library, {
  // fstat of the descriptor itself, not of the name it was opened by, as emscripten's own does:
  // standard output and the opened listing are compared with the input as they are.
  __syscall_fstat64__deps: ["$SYSCALLS", "$FS", "$ERRNO_CODES"],
  __syscall_fstat64: function (fd, buf) {
    try {
      const stream = SYSCALLS.getStreamFromFD(fd);
      return SYSCALLS.doStat(() => require("fs").fstatSync(stream.nfd), stream.path, buf);
    } catch (e) {
      if (e instanceof FS.ErrnoError) return -e.errno;
      return -(ERRNO_CODES[e.code] || ERRNO_CODES.EIO);
    }
  },
  // Opening by name, as the C library does elsewhere: a name with a part too long for the system
  // is refused (emscripten would cut it to 255 bytes and open another file), and a pipe, a socket
  // or a device is read in order (emscripten would read at a position, which such a file refuses).
  __syscall_fstat64__postset: `addOnPreRun(() => {
    const open = FS.open;
    FS.open = function (path) {
      if (String(path).split("/").some((part) => Buffer.byteLength(part) > 255)) {
        throw new FS.ErrnoError(ERRNO_CODES.ENAMETOOLONG);
      }
      const stream = open.apply(this, arguments);
      if (stream.nfd !== undefined) {
        const stat = require("fs").fstatSync(stream.nfd);
        if (stat.isFIFO() || stat.isSocket() || stat.isCharacterDevice()) stream.seekable = false;
      }
      return stream;
    };
  });`,
});

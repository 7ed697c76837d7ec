# Cross build for sparc64-linux-gnu, run by qemu-sparc64-static.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR sparc64)
set(cross_triple sparc64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)

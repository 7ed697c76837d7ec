# Cross build for Windows on i686 (the DOS target's present-day descendant), run by wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(wine_loader wine)
set(cross_triple i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)

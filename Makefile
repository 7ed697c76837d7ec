# Wrappers over CMake presets: `make run` lists the sample, `make test` runs every test suite.
JOBS ?= $(shell nproc)
CTEST = ctest --output-on-failure -j $(JOBS)

.PHONY: run build test test-release test-debug test-dos test-valgrind clean

run: build
	./build/klasdump examples/Hello.class

build:
	cmake --preset default >/dev/null
	cmake --build --preset default

test: test-release test-debug test-dos test-valgrind

test-release: build
	cd build && $(CTEST)

test-debug:
	cmake --preset debug >/dev/null
	cmake --build --preset debug
	cd build-debug && $(CTEST)

test-dos:
	cmake --preset dos >/dev/null
	cmake --build --preset dos
	cd build-dos && $(CTEST)

# The golden table once more, each run under valgrind's memcheck.
test-valgrind: build
	cd build && KLASDUMP_WRAP="valgrind -q --error-exitcode=99 --leak-check=no" $(CTEST) -L golden

clean:
	rm -rf build build-debug build-dos build-fuzz

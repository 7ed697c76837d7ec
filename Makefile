# Wrappers over CMake presets: `make run` lists the sample, `make test` runs every test suite.
JOBS ?= $(shell nproc)
CTEST = ctest --output-on-failure --no-tests=error -j $(JOBS)

.PHONY: run build test test-release test-debug test-dos test-valgrind test-fuzz fuzz-build fuzz bench build-dynamic clean

run: build
	./build/klasdump examples/Hello.class

build:
	cmake --preset default >/dev/null
	cmake --build --preset default

test: test-fuzz test-release test-debug test-dos test-valgrind

test-release:
	cmake --preset default -DKLASDUMP_REQUIRE_TEST_TOOLS=ON >/dev/null
	cmake --build --preset default
	cd build && $(CTEST)

test-debug:
	cmake --preset debug -DKLASDUMP_REQUIRE_TEST_TOOLS=ON >/dev/null
	cmake --build --preset debug
	cd build-debug && $(CTEST)

test-dos:
	cmake --preset dos -DKLASDUMP_REQUIRE_TEST_TOOLS=ON >/dev/null
	cmake --build --preset dos
	cd build-dos && $(CTEST)

# The golden table once more, each run under valgrind's memcheck, in a dynamically linked build
# so that memcheck sees the C library's allocations too.
test-valgrind: build-dynamic
	cd build-dynamic && KLASDUMP_WRAP="valgrind -q --error-exitcode=99" $(CTEST) -L golden

build-dynamic:
	cmake -S . -B build-dynamic -G Ninja -DCMAKE_BUILD_TYPE=Release -DKLASDUMP_STATIC=OFF \
	    -DKLASDUMP_WERROR=ON -DKLASDUMP_REQUIRE_TEST_TOOLS=ON >/dev/null
	cmake --build build-dynamic

# Replays the regression corpus, then fuzzes for a minute, in the sanitizer build.
test-fuzz: fuzz-build
	./build-fuzz/fuzz/fuzz_klasdump fuzz/regression/* >build-fuzz/replay.log 2>&1 \
	    || { tail -40 build-fuzz/replay.log; exit 1; }
	@echo "replayed $$(ls fuzz/regression | wc -l) regression inputs"
	rm -rf build-fuzz/smoke && mkdir -p build-fuzz/smoke
	./build-fuzz/fuzz/fuzz_klasdump -max_total_time=60 -max_len=8192 -print_final_stats=1 \
	    -artifact_prefix=build-fuzz/ build-fuzz/smoke fuzz/regression >build-fuzz/smoke.log 2>&1 \
	    || { tail -40 build-fuzz/smoke.log; exit 1; }
	grep -E "^stat::number_of_executed_units|^Done" build-fuzz/smoke.log

fuzz-build:
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz

# A longer campaign on all cores: make fuzz SECONDS=1800
SECONDS ?= 600
fuzz: fuzz-build
	mkdir -p build-fuzz/corpus
	./build-fuzz/fuzz/fuzz_klasdump -fork=$(JOBS) -max_total_time=$(SECONDS) -max_len=8192 \
	    -artifact_prefix=build-fuzz/ build-fuzz/corpus fuzz/regression

bench: build build-dynamic
	python3 bench/bench.py build/klasdump 9 build-dynamic/klasdump

clean:
	rm -rf build build-debug build-dos build-fuzz build-dynamic

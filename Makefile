# A thin front over the CMake presets, which own every build and test: `make run` lists the
# sample, `make test` runs every test suite of every target whose tools are here.
JOBS ?= $(shell nproc)

.PHONY: run build deps test test-release test-debug test-dos test-libcxx test-cross test-wasm \
        test-valgrind test-fuzz fuzz-build fuzz bench bench-page compare build-dynamic packages tag clean screenshots

# Cross targets, each built by its preset and tested under its emulator. A target's tools: the
# compiler and the emulator that it needs, which `make deps` installs.
CROSS = sparc64 aarch64 win32 win64
sparc64_tools = sparc64-linux-gnu-g++ qemu-sparc64-static
aarch64_tools = aarch64-linux-gnu-g++ qemu-aarch64-static
win32_tools = i686-w64-mingw32-g++-posix wine /usr/lib/wine/wine
win64_tools = x86_64-w64-mingw32-g++-posix wine /usr/lib/wine/wine64
wasm_tools = emcc node chromium firefox-esr
# $(call missing,TOOLS): the first of TOOLS that is not here, or nothing.
missing = $(firstword $(foreach tool,$(1),$(if $(shell command -v $(tool) 2>/dev/null),,$(tool))))
# The other standard library: clang with libc++, whose headers this probe finds.
libcxx_missing = $(if $(shell echo '\#include <version>' | clang++ -stdlib=libc++ -x c++ -E - >/dev/null 2>&1 && echo 1),,clang++ with libc++)
# ALL_TARGETS=1 (as in CI) fails the run when a target's tools are missing.
ALL_TARGETS ?= 0
# $(call unless_missing,TARGET,MISSING,COMMANDS): COMMANDS, or a skip line when MISSING names a
# missing tool (ALL_TARGETS=1 then fails the run).
unless_missing = if [ -n "$(2)" ]; then echo "$(1): skipped, no $(2); make deps installs it"; \
	    [ "$(ALL_TARGETS)" != 1 ] || exit 1; else $(3); fi
# $(call each_cross,GOAL): make GOAL-TARGET for each cross target whose tools are here.
each_cross = $(foreach t,$(CROSS),$(call unless_missing,$(t),$(call missing,$($(t)_tools)),$(MAKE) --no-print-directory $(1)$(t)) &&) true

# Debian packages for the build, every test and every target (i386 for 32-bit wine).
DEB_PACKAGES = cmake ninja-build make g++ clang python3 default-jdk-headless valgrind clang-format \
    clang-tidy groff mandoc gzip git time xxd hyperfine libgtest-dev libclang-rt-14-dev \
    libc++-14-dev libc++abi-14-dev lintian \
    g++-sparc64-linux-gnu g++-aarch64-linux-gnu qemu-user-static \
    g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine64 wine32:i386 \
    emscripten chromium firefox-esr reprotest locales gnupg flake8 python3-debian

run: build
	./build/klasdump examples/Hello.class

build:
	cmake --preset default >/dev/null
	cmake --build --preset default

# As root on Debian.
deps:
	dpkg --add-architecture i386
	apt-get update -q
	DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $(DEB_PACKAGES)
	npm ci --prefix tests/web --no-audit --no-fund  # puppeteer-core, pinned by its lock file

test: test-fuzz test-release test-debug test-dos test-libcxx test-valgrind test-cross test-wasm

# One target's whole table by its presets: configure (every test tool required), build, test.
preset-test-%:
	cmake --preset $* -DKLASDUMP_REQUIRE_TEST_TOOLS=ON $(CONFIGURE) >/dev/null
	cmake --build --preset $*
	ctest --preset $* -j $(JOBS)
	@$(call skipped_within,$(if $(filter default,$*),build,build-$*))

# $(call skipped_within,BUILD_DIR): the parts that tests which passed skipped (a case one browser
# can't follow, a file this machine lacks), one line each: ctest shows a test's output only when
# it fails, and lists only the tests skipped whole.
skipped_within = grep -hE '^SKIP |\# SKIP' $(1)/Testing/Temporary/LastTest.log 2>/dev/null | sed 's/^ *//' | \
	sort -u | sed 's/^/skipped within a test that passed: /' || true

test-release: preset-test-default
test-debug: preset-test-debug
test-dos: preset-test-dos

# clang and libc++, with GoogleTest built from its sources for that library.
test-libcxx:
	@$(call unless_missing,libcxx,$(libcxx_missing),$(MAKE) --no-print-directory preset-test-libcxx)

test-cross:
	@$(call each_cross,preset-test-)

# WebAssembly: the program under node and the page in Chromium and Firefox, whose listings must be
# the native program's. The page tests need puppeteer-core from the npm registry; offline (as from
# the source archive) they are skipped with a line, like a missing tool.
test-wasm: build
	@$(call unless_missing,wasm,$(call missing,$(wasm_tools)),page=ON; \
	    test -d tests/web/node_modules/puppeteer-core || npm ci --prefix tests/web --no-audit --no-fund >/dev/null 2>&1 || { \
	        echo "web page: skipped with no puppeteer-core (npm ci --prefix tests/web needs its registry)"; \
	        [ "$(ALL_TARGETS)" != 1 ] || exit 1; page=OFF; }; \
	    $(MAKE) --no-print-directory preset-test-wasm \
	        CONFIGURE="-DKLASDUMP_PAGE_TESTS=$$page -DKLASDUMP_NATIVE=$(CURDIR)/build/klasdump")

# The README's screenshots of the page (docs/page-*.png at 1366x768), made by its test in Chromium.
screenshots: build
	cmake --preset wasm -DKLASDUMP_PAGE_TESTS=ON -DKLASDUMP_NATIVE=$(CURDIR)/build/klasdump >/dev/null
	cmake --build --preset wasm
	SCREENSHOTS=$(CURDIR)/docs ctest --preset wasm -R '^web$$' --output-on-failure

# The golden table once more, each run under valgrind's memcheck, in a dynamically linked build
# so that memcheck sees the C library's allocations too.
test-valgrind: build-dynamic
	ctest --preset valgrind -j $(JOBS)

build-dynamic:
	cmake --preset dynamic >/dev/null
	cmake --build --preset dynamic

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
	cmake --preset dos >/dev/null
	cmake --build --preset dos
	python3 bench/bench.py build/klasdump build-dos/klasdump build-dynamic/klasdump 9

# The page's figures in Chromium and Firefox, each a ratio to a reference measured in the same
# run, over ROUNDS rounds: make bench-page [ROUNDS=5]
ROUNDS ?= 3
bench-page: build
	test -d tests/web/node_modules/puppeteer-core || npm ci --prefix tests/web --no-audit --no-fund
	cmake --preset wasm >/dev/null
	cmake --build --preset wasm
	for browser in chromium firefox; do \
	    BROWSER=$$browser ROUNDS=$(ROUNDS) node tests/web/page/bench.mjs build-wasm/web/index.html build/klasdump || exit 1; \
	done

# Two programs, one folder: every listing and report must be equal. After a change of the writer:
# make compare OLD=path/to/the/previous/klasdump [NEW=build/klasdump] [DIR=folder of class files]
NEW ?= build/klasdump
DIR ?= build/jdk-classes
compare:
	@test -n "$(OLD)" || { echo "make compare OLD=previous-klasdump [NEW=...] [DIR=...]"; exit 1; }
	@test -d "$(DIR)" || jimage extract --dir $(DIR) \
	    "$$(dirname $$(dirname $$(readlink -f $$(command -v javap))))/lib/modules"
	python3 bench/compare.py $(OLD) $(NEW) $(DIR)

# Release files in dist/: the source archive, the .deb of each Linux target and the ZIP of each
# Windows target whose tools are here (one line for each that is not), and their SHA256SUMS.
# Every time stamp is the last commit's, so that two builds of one commit are byte-identical.
# The version: CHANGELOG.md's newest entry's, with the commit while it is in development.
VERSION := $(shell cmake -P cmake/version.cmake)
SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null || cat packaging/source-date)
export SOURCE_DATE_EPOCH
# A working tree with changes is refused: the source archive is the commit, the programs would be
# the tree, and both would bear the release's name. The publisher's fields go to every build:
# make packages KLASDUMP_PUBLISHER="Name" KLASDUMP_CONTACT=address [KLASDUMP_HOMEPAGE=URL]
# [KLASDUMP_BUGS=address-or-URL]. SHA256SUMS is in the C locale's order under any shell.
# SIGN=KEY-ID also writes SHA256SUMS.asc, a detached signature by gpg.
PUBLISHER_FIELDS = KLASDUMP_PUBLISHER KLASDUMP_CONTACT KLASDUMP_HOMEPAGE KLASDUMP_BUGS
PUBLISHER = $(foreach f,$(PUBLISHER_FIELDS),"-D$(f)=$($(f))")
# The release is cut where its tag is made: make tag marks the commit whose CHANGELOG.md first
# dated this version as vVERSION (an annotated tag, signed with SIGN=KEY-ID); a version in
# development, or a release's name on changed files, is refused.
tag:
	@if [ -n "$$(git status --porcelain --untracked-files=no)" ]; then \
	    echo "make tag: the working tree has changes; commit or stash them first"; exit 1; fi
	commit=$$(python3 packaging/check_version.py --release) && \
	    git tag $(if $(SIGN),-u "$(SIGN)" -s,-a) -m "klasdump $(VERSION)" v$(VERSION) $$commit
packages:
	@if git rev-parse --git-dir >/dev/null 2>&1 && [ -n "$$(git status --porcelain --untracked-files=no)" ]; then \
	    echo "make packages: the working tree has changes; commit or stash them first"; exit 1; fi
	rm -rf dist && mkdir dist
	@if git rev-parse --git-dir >/dev/null 2>&1; then \
	    git -c tar.umask=0022 archive --format=tar --prefix=klasdump-$(VERSION)/ HEAD | gzip -9n >dist/klasdump-$(VERSION).tar.gz; \
	else echo "source archive: skipped, not a git checkout"; fi
	$(MAKE) --no-print-directory package-default
	@$(call each_cross,package-)
	@$(call unless_missing,wasm,$(call missing,$(wasm_tools)),$(MAKE) --no-print-directory package-wasm)
	cd dist && LC_ALL=C sha256sum $$(LC_ALL=C ls | grep -v '^SHA256SUMS') >SHA256SUMS && cat SHA256SUMS
	@if [ -n "$(SIGN)" ]; then gpg --batch --yes --local-user "$(SIGN)" --armor --detach-sign \
	    --output dist/SHA256SUMS.asc dist/SHA256SUMS && echo "dist/SHA256SUMS.asc: signed by $(SIGN)"; fi

# One target's release files, from its preset's build.
package-%:
	cmake --preset $* $(PUBLISHER) >/dev/null
	cmake --build --preset $*
	python3 packaging/release.py $(if $(filter default,$*),build,build-$*) dist

clean:
	rm -rf build build-* dist

# The two commands: `make run` and `make test`. Both install what is missing
# first (scripts/install-deps.sh). Two targets from one code base: the native
# x86-64 build in $(BUILD) (build/bin/pict is the x86-64 program, with
# libpict, the gdk-pixbuf loader and the Python module) and the i386 build of
# the plug-in's 32-bit contract in $(BUILD32). `make test` builds both, each
# with one ninja at the same time, and runs the whole suite on both.
BUILD ?= build
BUILD32 ?= build-i386
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
TOOLCHAIN32 := cmake/i686-linux-gnu.cmake
SAMPLE := samples/sample.pict
# make install [PREFIX=/usr/local] [DESTDIR=staging/]: the files are those of
# the install rules in CMakeLists.txt, of both builds.
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps deps-bench deps-fuzz configure build build-64 build-32 run test test-asan bench fuzz \
	format-check clean install uninstall

all: build

deps:
	bash scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

$(BUILD32)/build.ninja: | deps
	cmake -S . -B $(BUILD32) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(TOOLCHAIN32) $(CMAKE_FLAGS)

configure: $(BUILD)/build.ninja $(BUILD32)/build.ninja

# Both targets at once, one ninja each (make -j2 runs the two recipes side by
# side); each ninja may run JOBS jobs.
build: deps configure
	$(MAKE) --no-print-directory -j2 build-64 build-32

build-64:
	cmake --build $(BUILD) -j $(JOBS)

build-32:
	cmake --build $(BUILD32) -j $(JOBS)

# Only what the job needs: the x86-64 pict and the plug-in stack it loads.
run: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target pict
	$(BUILD)/bin/pict info $(SAMPLE)
	$(BUILD)/bin/pict convert $(SAMPLE) $(BUILD)/sample.png
	@echo "wrote $(BUILD)/sample.png"

# The suites one after the other, each on JOBS jobs.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(BUILD32) && ctest --output-on-failure -j $(JOBS)

# The whole suite of both targets under AddressSanitizer and
# UndefinedBehaviorSanitizer. Fontconfig's process-long configuration is not
# a leak of ours.
test-asan: export LSAN_OPTIONS = suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0
test-asan: export UBSAN_OPTIONS = print_stacktrace=1:halt_on_error=1
test-asan:
	$(MAKE) test BUILD=build-asan BUILD32=build-asan-i386 CMAKE_FLAGS="-DPICT_SANITIZE=ON -DPICT_BUILD_BENCH=OFF"

# The x86-64 desktop and the i386 plug-in stack for 32-bit hosts. A
# packager's step: never installs packages (`make deps` does). It builds with
# what the machine has, and a missing library fails the configuration.
install:
	test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)
	test -f $(BUILD32)/build.ninja || cmake -S . -B $(BUILD32) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(TOOLCHAIN32) $(CMAKE_FLAGS)
	$(MAKE) --no-print-directory -j2 build-64 build-32
	bash scripts/install.sh "$(PREFIX)" "$(DESTDIR)" $(BUILD) $(BUILD32)

# Removes exactly what `make install` writes for this PREFIX and DESTDIR.
uninstall:
	bash scripts/uninstall.sh "$(PREFIX)" "$(DESTDIR)" $(BUILD) $(BUILD32)

# The benchmarks and the fuzz targets need tools of their own, installed only
# for them.
deps-bench:
	bash scripts/install-deps.sh bench

deps-fuzz:
	bash scripts/install-deps.sh fuzz

# Configured again so that a Google Benchmark installed after the first
# configuration is found. The x86-64 build's benchmarks (`make bench
# BUILD=build-i386` runs the i386 build's), then PICT -> PPM beside
# GraphicsMagick, ImageMagick and the copy floor, with the speed goals
# (bench/compare.sh; without ONLY it runs every table).
bench: deps-bench $(BUILD)/build.ninja
	cmake $(BUILD) > /dev/null
	cmake --build $(BUILD) -j $(JOBS)
	bash bench/run.sh $(BUILD)
	ONLY=ppm bash bench/compare.sh $(BUILD)

fuzz: deps-fuzz
	bash fuzz/run.sh

# Every C and C++ source laid out as .clang-format says.
format-check: deps
	git ls-files '*.c' '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

clean:
	rm -rf $(BUILD) $(BUILD32) build-asan build-asan-i386 build-fuzz

# The two commands: `make run` and `make test`. Both install what is missing
# first (scripts/install-deps.sh), then build with CMake for the i386 target.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
TOOLCHAIN := cmake/i686-linux-gnu.cmake
SAMPLE := samples/sample.pict
# make install [PREFIX=/usr/local] [DESTDIR=staging/]: the files are those of
# the install rules in CMakeLists.txt.
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps deps-bench deps-fuzz build run test test-asan bench fuzz format-check clean install uninstall

all: build

deps:
	bash scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(TOOLCHAIN) $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/pict info $(SAMPLE)
	$(BUILD)/bin/pict convert $(SAMPLE) $(BUILD)/sample.png
	@echo "wrote $(BUILD)/sample.png"

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
# Fontconfig's process-long configuration is not a leak of ours.
test-asan: export LSAN_OPTIONS = suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0
test-asan: export UBSAN_OPTIONS = print_stacktrace=1:halt_on_error=1
test-asan:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DPICT_SANITIZE=ON -DPICT_BUILD_BENCH=OFF"

# A packager's step: never installs packages (`make deps` does). It builds
# with what the machine has, and a missing library fails the configuration.
install:
	test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(TOOLCHAIN) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Removes exactly what `make install` writes for this PREFIX and DESTDIR.
uninstall:
	bash scripts/uninstall.sh "$(BUILD)" "$(PREFIX)" "$(DESTDIR)"

# The benchmarks and the fuzz targets need tools of their own, installed only
# for them.
deps-bench:
	bash scripts/install-deps.sh bench

deps-fuzz:
	bash scripts/install-deps.sh fuzz

# Configured again so that a Google Benchmark installed after the first
# configuration is found.
bench: deps-bench build
	cmake $(BUILD) > /dev/null
	cmake --build $(BUILD) -j $(JOBS)
	bash bench/run.sh $(BUILD)

fuzz: deps-fuzz
	bash fuzz/run.sh

# Every C and C++ source laid out as .clang-format says.
format-check: deps
	git ls-files '*.c' '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

clean:
	rm -rf $(BUILD) build-asan build-fuzz

# The two commands: `make run` and `make test`. Both install what is missing
# first (scripts/install-deps.sh), then build with CMake for the i386 target.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
TOOLCHAIN := cmake/i686-linux-gnu.cmake
SAMPLE := samples/sample.pict

.PHONY: all deps build run test test-asan bench fuzz clean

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

bench: build
	bash bench/run.sh $(BUILD)

fuzz: deps
	bash fuzz/run.sh

clean:
	rm -rf $(BUILD) build-asan build-fuzz

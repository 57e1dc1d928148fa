# Set-up and build in one step: installs what is missing, configures, builds.
#   make run      build and start the program
#   make test     build and run the whole test suite (headless)
#   make bench    build and run the benchmarks
#   make package  build a Debian package
BUILD ?= build
JOBS ?= $(shell nproc)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps configure build run test bench package install sanitize fuzz lint clean

all: build

deps:
	@./tools/install-deps.sh

configure: deps
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/zan-quintenzirkel

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	@if [ -x bench/run.sh ]; then bench/run.sh $(BUILD); else echo "no benchmarks yet"; fi

# dpkg-buildpackage on a copy of the tree (debian/), the package copied into $(BUILD).
package: deps
	@mkdir -p $(BUILD)
	deb=$$(./tools/build-deb.sh $(BUILD)/debian-package $(JOBS)) && cp "$$deb" $(BUILD)/ && echo "$(BUILD)/$${deb##*/}"

install: build
	$(SUDO) cmake --install $(BUILD)

# Core tests again in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	@[ -f build-asan/CMakeCache.txt ] || cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZAN_SANITIZE=ON -DZAN_BUILD_BENCH=OFF
	cmake --build build-asan -j $(JOBS)
	LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan --output-on-failure -j $(JOBS) -L core

# The settings reader under libFuzzer (clang), for a short run that keeps what it finds.
fuzz: deps
	@[ -f build-fuzz/CMakeCache.txt ] || cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DZAN_FUZZ=ON -DZAN_BUILD_BENCH=OFF
	cmake --build build-fuzz -j $(JOBS) --target fuzz_settings_reader
	mkdir -p build-fuzz/corpus
	build-fuzz/tests/shared/fuzz_settings_reader -max_total_time=20 -print_final_stats=1 build-fuzz/corpus

# clang-format, clang-tidy (.clang-tidy) and pyflakes; fails on any finding.
lint: configure
	./tools/lint.sh $(BUILD)

clean:
	rm -rf $(BUILD) build-asan build-fuzz

# Polyknit: `make run` installs what is missing, builds and starts the program;
# `make test` installs, builds and runs every test.

BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
SECONDS    ?= 600

.PHONY: all deps build run test test-core-asan bench fuzz screenshot install package clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DPOLYKNIT_WERROR=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run $(BUILD)

# The core tests also run under AddressSanitizer and UndefinedBehaviorSanitizer.
test: build test-core-asan
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-core-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPOLYKNIT_WERROR=ON \
		-DPOLYKNIT_SANITIZE=ON -DPOLYKNIT_CORE_ONLY=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) --target core_tests
	@cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) -L core

bench: build
	@scripts/bench $(BUILD) $(if $(BIG),--big,)

fuzz: deps
	@scripts/fuzz $(SECONDS)

screenshot: build
	@scripts/screenshot $(BUILD)

install: build
	@cmake --install $(BUILD)

# The Debian package, $(BUILD)/polyknit_VERSION_ARCH.deb: apt install ./$(BUILD)/polyknit_*.deb
package: build
	@cd $(BUILD) && cpack --config CPackConfig.cmake

clean:
	@rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz

# Polyknit: `make run` installs what is missing, builds and starts the program;
# `make test` installs, builds and runs every test.

BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
SECONDS    ?= 600

.PHONY: all deps build run test test-asan format format-check bench fuzz screenshot install package clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DPOLYKNIT_WERROR=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run $(BUILD)

# The core, command-line and window tests also run under AddressSanitizer and
# UndefinedBehaviorSanitizer. (Leaks are not reported: Qt's and fontconfig's caches live as
# long as the process.)
test: build test-asan
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPOLYKNIT_WERROR=ON \
		-DPOLYKNIT_SANITIZE=ON -DPOLYKNIT_CORE_ONLY=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS) -L 'core|cli|ui'

# Formats the C++ sources with the project's .clang-format; format-check only reports.
FORMATTED = $(shell git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp')
format: deps
	@clang-format -i $(FORMATTED)

format-check: deps
	@clang-format --dry-run -Werror $(FORMATTED)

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

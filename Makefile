# Front door: `make run` and `make test` do all set-up on a fresh Debian machine.
BUILD ?= build
ARGS ?= --simulate
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Under CI (CI=true) every build treats compiler warnings as errors.
WERROR ?= $(if $(filter true,$(CI)),ON,OFF)

.PHONY: all deps build run test bench clean check-sanitize check-tsan fuzz install deb

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROWA_WERROR=$(WERROR) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# Only the programs, without the test and fuzz programs; make's progress
# lines stay out of the way of the screen (warnings and errors still show).
run: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROWA_WERROR=$(WERROR) >/dev/null
	@echo "make run: building the programs in $(BUILD)/"
	@cmake --build $(BUILD) -j $(JOBS) --target programs >/dev/null
	@$(BUILD)/rowaterm $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The programs, manual pages and bash completion under PREFIX.
PREFIX ?= /usr/local
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package in the build directory: apt install ./build/rowaterm_*.deb
deb: build
	@cd $(BUILD) && cpack -G DEB >/dev/null
	@ls $(BUILD)/rowaterm_*.deb

# The whole suite again, built with AddressSanitizer and UndefinedBehavior-
# Sanitizer in a build directory of its own; -O0 with line tables only
# builds in less than half the time of -O1 -g, and the tests run as fast.
# The checks run several times slower, so a test that misses a time limit
# gets a second run; any sanitizer report, from any run, still fails
# (make test stays the judge of the tests themselves).
SANITIZE_BUILD ?= build-asan
check-sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG='-O0 -g1' \
	  -DROWA_SANITIZE=address,undefined -DROWA_WERROR=$(WERROR) >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@scripts/run-sanitized $(SANITIZE_BUILD) -j $(JOBS) --repeat until-pass:2

# The tests of the units that run threads (devices, rowadump workers, the
# simulator's servers, replay sessions, the HTTP port, the log compressor,
# the station), built with ThreadSanitizer.
TSAN_BUILD ?= build-tsan
TSAN_UNITS ?= serial tools sim control monitor rawlog station
check-tsan: deps
	@cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG='-O0 -g1' \
	  -DROWA_SANITIZE=thread -DROWA_WERROR=$(WERROR) >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target rowaterm rowadump rowasim rowastation $(TSAN_UNITS:%=test_%)
	@scripts/run-sanitized $(TSAN_BUILD) -j $(JOBS) --repeat until-pass:2 -L '^($(shell echo $(TSAN_UNITS) | tr ' ' '|'))$$'

# Every libFuzzer target of tests/fuzz for FUZZ_SECONDS each, JOBS at a time
# (clang, with AddressSanitizer and UndefinedBehaviorSanitizer).
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG='-O1 -g1' -DROWA_SANITIZE=address,undefined -DROWA_FUZZ=ON -DROWA_WERROR=$(WERROR) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz-targets
	@scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS) $(JOBS)

bench: build
	bench/run-all

clean:
	rm -rf $(BUILD)

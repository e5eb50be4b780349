# Two entry points for a fresh Debian 12 machine: `make test` and `make demo`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test test-stress test-sanitize demo clean release fuzz

all: build

deps:
	@./tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j$(JOBS)

test: build release
	@cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS)

# The release stub in a tree of its own, linked with static libraries built
# once from Debian's sources (tools/release/static-deps.sh).
RELEASE_DIR = $(BUILD_DIR)/release
release: deps
	@./tools/release/static-deps.sh $(RELEASE_DIR)/deps
	@cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTUB_TESTS=OFF \
		-DSTUB_STATIC_DEPS=$(abspath $(RELEASE_DIR))/deps >/dev/null
	@cmake --build $(RELEASE_DIR) -j$(JOBS) --target installer-stub release-demo-stub demo-package

# The tests ten times in a row beside busy loops on every core;
# STRESS_TESTS narrows them (a ctest -R regex).
STRESS_TESTS ?= .
test-stress: build
	@./tools/test-stress.sh $(BUILD_DIR) '$(STRESS_TESTS)'

demo: build
	@./tools/demo/run-demo.sh $(BUILD_DIR)

# Every fuzz target, built with clang and its sanitizers, run from its corpus
# for FUZZ_SECONDS each (see tools/run-fuzzers.sh).
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 600

fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
		-DCMAKE_CXX_COMPILER=clang++ -DSTUB_FUZZERS=ON >/dev/null
	@cmake --build $(FUZZ_BUILD_DIR) -j$(JOBS) --target fuzz_targets
	@./tools/run-fuzzers.sh $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS) $(JOBS)

# The suite under the sanitizers, in build-asan and build-tsan (see
# tools/sanitize/test-sanitize.sh).
test-sanitize: deps
	@JOBS=$(JOBS) ./tools/sanitize/test-sanitize.sh

clean:
	rm -rf $(BUILD_DIR)

# Two entry points for a fresh Debian 12 machine: `make test` and `make demo`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test test-stress demo clean release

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

clean:
	rm -rf $(BUILD_DIR)

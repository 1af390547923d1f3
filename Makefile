# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

# The two commands of the README:
#   make run    installs what is missing, builds the application and starts it
#   make test   installs what is missing, builds the test tree (sanitizers) and runs every test,
#               runs the real-time tests again under ThreadSanitizer, then builds the fuzz targets
#               (clang, libFuzzer) and runs each briefly
# and for installing:
#   make install PREFIX=...  installs the application, its tools, desktop entry, icon, metainfo
#                            and manual pages
#   make deb    builds the application and packs it as a Debian package (build/qel-tools_*.deb)
#   make soak   the command exerciser on new seeds for SOAK_SECONDS (default an hour)

BUILD_DIR ?= build
TEST_DIR  ?= build-test
TSAN_DIR  ?= build-tsan
FUZZ_DIR  ?= build-fuzz
JOBS      ?= 2
PREFIX    ?= /usr/local

CMAKE_GENERATOR_ARGS ?=

.PHONY: all deps build run test soak bench install deb clean

all: build

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_GENERATOR_ARGS)
	cmake --build $(BUILD_DIR) -j$(JOBS)

run: build
	scripts/run-app $(BUILD_DIR)/bin/qel-tools

test: deps
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DQEL_BUILD_TESTS=ON -DQEL_SANITIZE=ON $(CMAKE_GENERATOR_ARGS)
	cmake --build $(TEST_DIR) -j$(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j$(JOBS) -LE gui
	cd $(TEST_DIR) && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -L gui
	cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DQEL_BUILD_TESTS=ON -DQEL_TSAN=ON $(CMAKE_GENERATOR_ARGS)
	cmake --build $(TSAN_DIR) --target qel_realtime_tests -j$(JOBS)
	cd $(TSAN_DIR) && ctest --output-on-failure -L tsan
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=Debug -DQEL_FUZZ=ON $(CMAKE_GENERATOR_ARGS)
	cmake --build $(FUZZ_DIR) -j$(JOBS)
	cd $(FUZZ_DIR) && ctest --output-on-failure -j$(JOBS) -L fuzz

# The command exerciser on new seeds for SOAK_SECONDS (an hour is a good night's run); every
# failing seed is printed and kept in $(TEST_DIR)/exerciser-failures.
SOAK_SECONDS ?= 3600

soak: deps
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DQEL_BUILD_TESTS=ON -DQEL_SANITIZE=ON $(CMAKE_GENERATOR_ARGS)
	cmake --build $(TEST_DIR) --target qel_exerciser -j$(JOBS)
	python3 tests/exerciser/exercise.py $(TEST_DIR)/bin/qel_exerciser --soak $(SOAK_SECONDS) --steps 60 \
		--jobs $(JOBS) --failures $(TEST_DIR)/exerciser-failures

bench: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DQEL_BUILD_BENCH=ON $(CMAKE_GENERATOR_ARGS)
	cmake --build $(BUILD_DIR) -j$(JOBS)
	$(BUILD_DIR)/bin/qel-bench-dsp
	$(BUILD_DIR)/bin/qel-bench-midi
	$(BUILD_DIR)/bin/qel-bench-volume
	$(BUILD_DIR)/bin/qel-bench-archive
	$(BUILD_DIR)/bin/qel-bench-rhythm
	$(BUILD_DIR)/bin/qel-bench-instrument
	$(BUILD_DIR)/bin/qel-bench-documents
	$(BUILD_DIR)/bin/qel-bench-floor
	$(BUILD_DIR)/bin/qel-bench-recorder
	$(BUILD_DIR)/bin/qel-bench-idle-recorders
	$(BUILD_DIR)/bin/qel-bench-wav
	$(BUILD_DIR)/bin/qel-bench-import
	$(BUILD_DIR)/bin/qel-bench-stretch
	$(BUILD_DIR)/bin/qel-bench-tuner
	$(BUILD_DIR)/bin/qel-bench-backup
	$(BUILD_DIR)/bin/qel-bench-locks
	$(BUILD_DIR)/bin/qel-bench-search
	xvfb-run -a -s "-screen 0 1280x1024x24" $(BUILD_DIR)/bin/qel-bench-startup
	xvfb-run -a -s "-screen 0 1280x1024x24" $(BUILD_DIR)/bin/qel-bench-jam
	xvfb-run -a -s "-screen 0 1280x1024x24" $(BUILD_DIR)/bin/qel-bench-idle
	xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX" $(BUILD_DIR)/bin/qel-bench-stage

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

deb: build
	cd $(BUILD_DIR) && cpack -G DEB

clean:
	rm -rf $(BUILD_DIR) $(TEST_DIR) $(TSAN_DIR) $(FUZZ_DIR)

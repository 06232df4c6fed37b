# SPDX-License-Identifier: MIT
#
# Set-up and everyday commands. `make demo` and `make test` work on a fresh
# Debian 12 machine: they install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# What the demo needs: the compiler, FreeType, libpng and the fonts.
DEMO_PACKAGES = cmake g++ pkg-config libfreetype-dev libpng-dev fonts-dejavu-core fonts-dejavu-extra
# Everything else besides: GoogleTest and nlohmann-json (the tests), Google
# Benchmark, clang and its runtime (fuzzing).
PACKAGES = $(DEMO_PACKAGES) libgtest-dev nlohmann-json3-dev libbenchmark-dev clang libclang-rt-14-dev
# The packaging check (make device): rsync copies the sources as Buildroot
# does, python3 reads the Yocto layer, shellcheck lints the init script.
DEVICE_PACKAGES = rsync python3 shellcheck
# BUILD_TESTING=OFF (as packaging systems ask) builds no tests or benchmarks.
# Otherwise the test folder is configured with its tests, also when the demo
# configured it first without them.
ifdef BUILD_TESTING
override CMAKE_FLAGS += -DBUILD_TESTING=$(BUILD_TESTING)
ifeq ($(BUILD_TESTING),OFF)
override CMAKE_FLAGS += -DSTAMPEL_BENCH=OFF
endif
TESTING_FLAGS =
else
TESTING_FLAGS = -DBUILD_TESTING=ON
endif
PREFIX ?= /usr/local
# Builds that go onto a camera or into a prefix are optimised and carry no
# debug information; the test, bench and demo folder keeps its symbols for
# the profilers and debuggers, the sanitizer build is unoptimised.
RELEASE_TYPE ?= Release

.PHONY: all deps demo-deps build demo test asan device clean cross-armhf cross-aarch64 install install-strip

all: build

deps:
	@bash scripts/install-deps.sh $(PACKAGES)

demo-deps:
	@bash scripts/install-deps.sh $(DEMO_PACKAGES)

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(TESTING_FLAGS) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# The demo installs only what it needs and builds only the daemon and the three
# tools it runs (no tests, no benchmarks), so that the first picture comes
# quickly. A folder it configures first has no tests (GoogleTest need not be
# there); one that make test configured keeps them.
DEMO_TARGETS = stampel stampel-mkroot stampel-snapshot stampel-set
demo: demo-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DBUILD_TESTING=OFF) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target $(DEMO_TARGETS)
	bash scripts/demo.sh $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
asan: deps
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DSTAMPEL_SANITIZE=ON -DSTAMPEL_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && ctest --output-on-failure -j $(JOBS)

# Many passes in one process, printing resident memory, descriptors and
# allocations at the start and the end (bench/soak.cpp): a million in the
# same-as-fast-OSD mode and 200 000 in the FreeType mode. Then the recovery
# soak (bench/recovery_soak.cpp): an hour a mode of faults applied to the
# running daemon and cleared, its pictures compared with a fresh daemon's,
# with the restarting faults every fourth round of the schedule so that one
# daemon lives long enough for its memory to be followed. soak-check runs a
# tenth of the first and one round of every fault (under three minutes) under
# LeakSanitizer, as CI does.
RECOVERY_SOAK_MINUTES ?= 60
RECOVERY_SOAK_SEED ?= 1
.PHONY: soak soak-check
soak: build
	$(BUILD)/bin/stampel_soak 1
	$(BUILD)/bin/stampel_recovery_soak --minutes $(RECOVERY_SOAK_MINUTES) --restart-every 4 --seed $(RECOVERY_SOAK_SEED)

soak-check: deps
	cmake -S . -B $(BUILD)-lsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTAMPEL_LEAK_CHECK=ON -DBUILD_TESTING=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)-lsan -j $(JOBS) --target stampel_soak stampel_recovery_soak
	$(BUILD)-lsan/bin/stampel_soak 0.1
	$(BUILD)-lsan/bin/stampel_recovery_soak --cycles 1 --seed $(RECOVERY_SOAK_SEED)

# The passes next to their anchors in one run (SDL_ttf is a dependency of the
# benches only), then instructions per pass and the time to the first overlay.
.PHONY: bench
bench: deps
	@bash scripts/install-deps.sh libsdl2-ttf-dev valgrind
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(TESTING_FLAGS) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target stampel_pass_bench stampel_pass_profile stampel stampel-mkroot stampel_startup_probe
	$(BUILD)/bin/stampel_pass_bench
	bash scripts/profile.sh $(BUILD)
	bash scripts/startup-bench.sh $(BUILD)

# Proves that the real-driver backend builds, and checks its staged install
# and the packaging (packaging/check.sh).
device: deps
	@bash scripts/install-deps.sh $(DEVICE_PACKAGES)
	cmake -S . -B $(BUILD)-device -DCMAKE_BUILD_TYPE=$(RELEASE_TYPE) -DSTAMPEL_PLATFORM=device -DBUILD_TESTING=OFF -DSTAMPEL_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD)-device -j $(JOBS)
	bash packaging/check.sh $(BUILD)-device

# Cross builds for the camera boards: install what they need, build the
# simulator backend for the target and run every test under qemu-user, then
# build the device backend for the target (scripts/cross.sh).
cross-armhf:
	BUILD=$(BUILD) JOBS=$(JOBS) CMAKE_FLAGS="$(CMAKE_FLAGS)" bash scripts/cross.sh armhf

cross-aarch64:
	BUILD=$(BUILD) JOBS=$(JOBS) CMAKE_FLAGS="$(CMAKE_FLAGS)" bash scripts/cross.sh aarch64

# The device build on a real kernel: Debian's armhf kernel under
# qemu-system-arm with the iavtest driver, checked against the simulator
# build (scripts/vm-test.sh; downloads and results in build-vm/).
.PHONY: vm-test
vm-test:
	SIM_BUILD=$(BUILD) JOBS=$(JOBS) bash scripts/vm-test.sh

# Long fuzzing: every fuzz target until 10 million runs or 15 minutes,
# whichever comes first, with its executions, runs a second and new inputs
# (scripts/fuzz.sh; CI fuzzes each target for a minute).
.PHONY: fuzz-long
fuzz-long:
	FUZZ_RUNS=10000000 bash scripts/fuzz.sh 900

# Installs the daemon, the man pages and (device builds) the init script
# under PREFIX, DESTDIR honoured, and in a simulator build the tools and the
# text-to-bitmap library too (STAMPEL_INSTALL_TOOLS, STAMPEL_INSTALL_LIBRARY).
# The build is configured with PREFIX, which the init files name. A simulator
# build installs its daemon as bin/stampel-sim; for a camera (a device build
# builds no tests and installs neither tools nor library), with the programs
# stripped:
#   make install-strip CMAKE_FLAGS=-DSTAMPEL_PLATFORM=device BUILD=build-device PREFIX=/usr DESTDIR=$PWD/rootfs
install: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(RELEASE_TYPE) -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD) $(INSTALL_FLAGS)

# The same with the symbols stripped from the installed programs.
install-strip: INSTALL_FLAGS = --strip
install-strip: install

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-device $(BUILD)-lsan
	rm -rf $(BUILD)-armhf $(BUILD)-armhf-device $(BUILD)-aarch64 $(BUILD)-aarch64-device

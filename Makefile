# Set-up and everyday commands. `make demo` and `make test` work on a fresh
# Debian 12 machine: they install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PACKAGES = cmake g++ pkg-config libfreetype-dev libgtest-dev libpng-dev fonts-dejavu-core \
           libbenchmark-dev clang libclang-rt-14-dev

.PHONY: all deps build demo test asan device clean

all: build

deps:
	@bash scripts/install-deps.sh $(PACKAGES)

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	bash scripts/demo.sh $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
asan: deps
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DSTAMPEL_SANITIZE=ON -DSTAMPEL_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && ctest --output-on-failure -j $(JOBS)

# Proves that the real-driver backend builds.
device: deps
	cmake -S . -B $(BUILD)-device -DSTAMPEL_PLATFORM=device -DBUILD_TESTING=OFF -DSTAMPEL_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD)-device -j $(JOBS)

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-device

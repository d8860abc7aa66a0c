# The two commands of a fresh machine:
#   make run    installs what is missing, builds and starts the editor
#   make test   installs what is missing, builds and runs every test
#   make install (optional) installs the program, its desktop entry and icon under PREFIX
#   make deb     (optional) builds the Debian package melodraxium_VERSION_ARCH.deb in BUILD
BUILD ?= build
PREFIX ?= $(HOME)/.local
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build run test bench install deb fuzz clean

deps:
	@bash scripts/install_deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the program and DEMO.WAV: no tests, benchmarks or window test.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target melodraxium demo_wav
	$(BUILD)/melodraxium

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/melodraxium_bench

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)
	@if command -v update-desktop-database >/dev/null; then update-desktop-database $(PREFIX)/share/applications; fi

# The Debian package, from the same build: cpack puts it into the build folder.
deb: build
	cd $(BUILD) && cpack -G DEB

# The fuzz targets, built with clang in their own folder, each run for FUZZ_SECONDS.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DMELODRAXIUM_FUZZ=ON -DMELODRAXIUM_BENCHMARKS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	bash fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)

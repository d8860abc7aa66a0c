# The two commands of a fresh machine:
#   make run    installs what is missing, builds and starts the editor
#   make test   installs what is missing, builds and runs every test
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build run test bench fuzz clean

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

clean:
	rm -rf $(BUILD)

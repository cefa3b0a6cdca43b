# Builds the engine as testing frameworks (OpenBench, fishtest-style workers) expect:
#   make EXE=<path> CXX=<compiler>
# configures a Release build with CMake in build-make/<compiler>/ (inside the sources), builds
# only the engine and copies it to EXE (default: vexaron here). That binary is the played
# engine: it plays with the recommended settings built into it (vexaron.ini of the sources)
# unless -settings or -recommended names a file, and "vexaron bench" searches with them; see
# docs/openbench.md. The full build with the tests is tools/test.sh.

EXE ?= vexaron
CXX ?= g++
CMAKE ?= cmake

ROOT := $(dir $(abspath $(lastword $(MAKEFILE_LIST))))
# One build folder per compiler: CMake keeps the compiler of its first configuration.
BUILD := $(ROOT)build-make/$(subst /,_,$(CXX))

.PHONY: all clean FORCE
all: $(EXE)

$(EXE): FORCE
	$(CMAKE) -S "$(ROOT)" -B "$(BUILD)" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_CXX_COMPILER="$(CXX)" -DVEXARON_TESTS=OFF -DVEXARON_PLAYED_BUILD=ON > /dev/null
	$(MAKE) -C "$(BUILD)" vexaron
	mkdir -p "$(dir $(EXE))"
	cp "$(BUILD)/vexaron" "$(EXE)"

clean:
	rm -rf "$(ROOT)build-make"

FORCE:

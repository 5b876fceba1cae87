# Thin wrapper over CMake.  make run | make test | make bench | make fuzz | make install | make deb
BUILD ?= build
JOBS  ?= $(shell nproc)
SANITIZE ?= 0
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=Release
ifeq ($(SANITIZE),1)
  BUILD := build-san
  CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZL_SANITIZE=ON
endif

.PHONY: all deps build run test bench fuzz docs install deb clean

all: build

deps:
	@sh scripts/deps.sh

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD)/data && ./zorbalux $(ARGS)

test: build
	cd $(BUILD) && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b --benchmark_counters_tabular=true || exit 1; done

fuzz: deps
	CXX=clang++ CC=clang cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZL_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)
	@for f in build-fuzz/fuzz/fuzz_*; do echo "== $$f"; $$f -max_total_time=$${FUZZ_SECONDS:-30} -rss_limit_mb=2048 || exit 1; done

# The README's pictures of every scene and display mode, made by zorbalux-render.
docs: build
	cmake --build $(BUILD) --target docs

# Programs to PREFIX/bin, content to PREFIX/share/zorbalux, manual pages, desktop
# entry. PREFIX is fixed when the build is configured (default /usr/local);
# DESTDIR stages the installation under another root.
PREFIX ?= /usr/local
install: CMAKE_FLAGS += -DCMAKE_INSTALL_PREFIX=$(PREFIX)
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD)

# A Debian package (installs under /usr) in $(BUILD).
deb: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf build build-san build-fuzz

# Thin wrapper over CMake.  make run | make test | make bench | make fuzz | make install | make deb
BUILD ?= build
JOBS  ?= $(shell nproc)
SANITIZE ?= 0
WERROR ?= 0
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=Release
ifeq ($(SANITIZE),1)
  BUILD := build-san
  CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZL_SANITIZE=ON
endif
# WERROR=1 (as CI builds) makes every warning an error.
ifeq ($(WERROR),1)
  CMAKE_FLAGS += -DZL_WERROR=ON
else
  CMAKE_FLAGS += -DZL_WERROR=OFF
endif

.PHONY: all deps configure build run test bench fuzz docs install deb clean web web-run web-bench

all: build

deps:
	@sh scripts/deps.sh

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the intro and its content, not the tests and benchmarks.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target show
	cd $(BUILD)/data && ./zorbalux $(ARGS)

# LeakSanitizer's list of suppressions used would land on the standard error
# that tests expect empty: the suppressions apply, the list is not printed.
test: build
	cd $(BUILD) && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 ctest --output-on-failure -j $(JOBS)

# Every benchmark at the best level the processor has; then the scene and
# present tables again at each level it has (ZL_SIMD forces one; a level the
# processor lacks prints a line and is skipped).
SIMD_LEVELS := avx512 avx2 ssse3 sse2 plain
LEVEL_BENCHES := bench_scenes bench_present

bench: build
	@for b in $(BUILD)/bench/bench_*; do \
	  case " $(LEVEL_BENCHES) " in *" $${b##*/} "*) continue;; esac; \
	  echo "== $$b"; $$b --benchmark_counters_tabular=true || exit 1; done
	@for level in $(SIMD_LEVELS); do for b in $(LEVEL_BENCHES); do \
	  echo "== $(BUILD)/bench/$$b, ZL_SIMD=$$level"; \
	  ZL_SIMD=$$level $(BUILD)/bench/$$b --benchmark_counters_tabular=true || exit 1; done; done

fuzz: deps
	CXX=clang++ CC=clang cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZL_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)
	@for f in build-fuzz/fuzz/fuzz_*; do echo "== $$f"; n=$${f##*/fuzz_}; mkdir -p build-fuzz/corpus/$$n; \
	  $$f -max_total_time=$${FUZZ_SECONDS:-30} -rss_limit_mb=2048 build-fuzz/corpus/$$n fuzz/corpus/$$n || exit 1; done

# The README's pictures of every scene and display mode, made by zorbalux-render.
docs: build
	cmake --build $(BUILD) --target docs

# Programs to PREFIX/bin, content to PREFIX/share/zorbalux, manual pages, desktop
# entry. PREFIX is fixed when the build is configured (default /usr/local);
# DESTDIR stages the installation under another root.
PREFIX ?= /usr/local
install: CMAKE_FLAGS += -DCMAKE_INSTALL_PREFIX=$(PREFIX)
install: configure
	cmake --build $(BUILD) -j $(JOBS) --target package_files
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD)

# A Debian package (installs under /usr, so the programs are configured for
# /usr/share/zorbalux) in build-deb/: the packaged programs and content only.
# A build directory of its own, so $(BUILD) keeps the prefix it was given.
DEB_BUILD ?= build-deb
deb: deps
	cmake -S . -B $(DEB_BUILD) $(CMAKE_FLAGS) -DCMAKE_INSTALL_PREFIX=/usr
	cmake --build $(DEB_BUILD) -j $(JOBS) --target package_files
	cd $(DEB_BUILD) && cpack -G DEB

# The show in a web browser: build-web/site/ holds what a visitor loads and
# nothing else (copy it to any static host); build-web/ keeps the build's tools.
web: configure
	cmake --build $(BUILD) -j $(JOBS) --target content
	OUT=$(CURDIR)/build-web NATIVE=$(CURDIR)/$(BUILD) JOBS=$(JOBS) sh scripts/web_build.sh

# One pass of the show in the page against the native build, the bytes of a visit, and the page's refresh rate.
web-bench: web
	node bench/web_frame.mjs $(CURDIR)/build-web $(CURDIR)/$(BUILD)
	node bench/page_refresh_rate.mjs $(CURDIR)/build-web

# A plain static server for build-web/site/ alone on 127.0.0.1 (PORT, default 8015).
PORT ?= 8015
web-run: web
	@echo "zorbalux in the browser: http://127.0.0.1:$(PORT)/"
	cd build-web/site && python3 -m http.server $(PORT) --bind 127.0.0.1

clean:
	rm -rf build build-san build-fuzz build-web build-deb

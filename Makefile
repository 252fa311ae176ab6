# The two commands a newcomer needs: `make test` and `make demo`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

FUZZ_SECONDS ?= 10

.PHONY: test demo deps configure bench tsan install fuzz docs docs-check

test: configure
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Both demos: the components (slxdemo), then a dbExpress host loading slxdrv.so (slxdbxdemo).
demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target slxdemo slxdbxdemo
	$(BUILD)/bin/slxdemo
	$(BUILD)/bin/slxdbxdemo

# The thread, alert and connection tests under ThreadSanitizer (ctest label tsan).
TSAN_TARGETS ?= test_platform test_sqlany_components clientlibs test_clientlib test_sqlany
tsan: deps
	cmake -S . -B build-tsan -G Ninja -DSLX_TSAN=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build build-tsan -j $(JOBS) --target $(TSAN_TARGETS)
	ctest --test-dir build-tsan --output-on-failure -j $(JOBS) -L tsan

# Every benchmark program, each writing its results to BENCH_OUT/<program>.json, then the summary
# table (scripts/bench-summary.py). BENCH_ARGS go to every program, e.g.
# BENCH_ARGS=--benchmark_filter=1000000; SLX_BENCH_PASSES=n in the environment runs n passes a case
# in bench_asasql, bench_clientlib and bench_dbxcursor (for callgrind).
BENCH_OUT ?= $(BUILD)/bench-results
BENCH_ARGS ?=
bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@mkdir -p $(BENCH_OUT) && rm -f $(BENCH_OUT)/*.json
	@status=0; for b in $(BUILD)/bin/bench_*; do \
	  echo "== $$b"; \
	  $$b --benchmark_out=$(BENCH_OUT)/$$(basename $$b).json --benchmark_out_format=json \
	    --benchmark_display_aggregates_only=true $(BENCH_ARGS) || status=1; \
	done; \
	python3 scripts/bench-summary.py $(BENCH_OUT) && exit $$status

# Libraries, headers, the stand-in client library and the package config.
install: configure
	cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD) --prefix $(PREFIX)

# Each fuzz target of fuzz/ for FUZZ_SECONDS, in a clang build folder of its own.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DSLX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DSLX_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build-fuzz -j $(JOBS) --target fuzzers
	fuzz/run.sh build-fuzz/bin $(FUZZ_SECONDS)

# API reference pages from the installed headers (docs/Doxyfile) into $(BUILD)/docs.
# DOCS_CHECKED: the folders whose headers must be fully documented; docs-check
# fails on any Doxygen warning in them.
DOCS_CHECKED ?= core dataset sqlany sqlany_components dbexpress
DOXYGEN ?= doxygen
docs: deps
	mkdir -p $(BUILD)/docs
	{ cat docs/Doxyfile; echo "OUTPUT_DIRECTORY = $(BUILD)/docs"; \
	  echo "WARN_LOGFILE = $(BUILD)/docs/warnings.log"; } | $(DOXYGEN) -
	@echo "Reference: $(BUILD)/docs/html/index.html"

docs-check: deps
	mkdir -p $(BUILD)/docs
	{ cat docs/Doxyfile; echo "INPUT = docs/reference.dox $(DOCS_CHECKED)"; \
	  echo "OUTPUT_DIRECTORY = $(BUILD)/docs"; echo "GENERATE_HTML = NO"; \
	  echo "GENERATE_XML = YES"; echo "XML_OUTPUT = check-xml"; \
	  echo "WARN_AS_ERROR = FAIL_ON_WARNINGS"; \
	  echo "WARN_LOGFILE = $(BUILD)/docs/check-warnings.log"; } | $(DOXYGEN) - \
	  || { cat $(BUILD)/docs/check-warnings.log; exit 1; }

configure: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

deps:
	@scripts/install-deps.sh

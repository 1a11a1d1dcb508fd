# The two commands of the README: `make run` and `make test`.
MAKEFLAGS += --no-print-directory
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# CI's builds (CI=true) fail on any warning; a user's build only shows them.
WERROR := $(if $(filter-out false 0,$(CI)),ON,OFF)

.PHONY: meet all build run test test-plain test-asan deps bench soak replays clean web serve test-web bench-web

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRONAK_WERROR=$(WERROR) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@./$(BUILD)/gronak $(ARGS)

test: test-plain test-asan test-web

# The tests ask for everything by name, whatever a tree was configured with
# before: the window (SDL2 then required) and the end-to-end scripts. An
# empty list of tests is a failure, never a pass.
TEST_REQUIRES = -DGRONAK_WINDOW=ON -DGRONAK_E2E=ON
test test-plain: CMAKE_FLAGS += $(TEST_REQUIRES)
test-plain: build
	@cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# Everything again under the sanitizers, the end-to-end scripts included
# (the package tests excepted: see the README).
ASAN_CONFIGURE = cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DGRONAK_SANITIZE=ON $(TEST_REQUIRES) -DGRONAK_WERROR=$(WERROR) >/dev/null
test-asan: deps
	@$(ASAN_CONFIGURE)
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure --no-tests=error -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-bench build-bench-nowindow $(WEB_BUILD) $(BENCH_WEB_BUILD) $(FUZZ_BUILD)

# Performance figures (not part of `make test`).
# Beside it the same sources built without the window, against which the
# window's cost to those who never open it is measured.
bench: deps
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DGRONAK_BENCH=ON -DGRONAK_E2E=OFF -DGRONAK_WERROR=$(WERROR) >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@cmake -S . -B build-bench-nowindow -DCMAKE_BUILD_TYPE=Release -DGRONAK_E2E=OFF -DGRONAK_WINDOW=OFF >/dev/null
	@cmake --build build-bench-nowindow -j $(JOBS) --target gronak
	@cmake -S . -B build-bench-noonline -DCMAKE_BUILD_TYPE=Release -DGRONAK_E2E=OFF -DGRONAK_ONLINE=OFF >/dev/null
	@cmake --build build-bench-noonline -j $(JOBS) --target gronak
	@bash bench/run.sh build-bench build-bench-nowindow
	@echo; echo "== What online matches cost those who do not play one: build-bench against build-bench-noonline"
	@python3 bench/compare_builds.py build-bench/gronak build-bench-noonline/gronak tests/replays/menus.rec tests/replays/lost_game.rec 7
	@echo; bash bench/online.sh build-bench/gronak 3 || echo "(online matches through NATs skipped: no network namespaces here)"

# A meeting point on this machine for online matches (gronak --online): the
# MQTT broker (1883, WebSockets 9001) and STUN/TURN (3478, user gronak,
# password meet-here) on 127.0.0.1, until Ctrl-C.
meet:
	@command -v turnserver >/dev/null && { command -v mosquitto >/dev/null || test -x /usr/sbin/mosquitto; } || bash scripts/install-deps.sh
	@echo "meeting point: mqtt://127.0.0.1:1883 (page: ws://127.0.0.1:9001), STUN/TURN 127.0.0.1:3478 (gronak / meet-here); Ctrl-C stops"
	@PATH="$$PATH:/usr/sbin"; trap 'kill $$m $$t 2>/dev/null; wait' INT TERM EXIT; \
	  mosquitto -c data/meet/mosquitto.conf & m=$$!; \
	  turnserver -c data/meet/turnserver.conf --pidfile=/tmp/gronak-meet-turnserver.$$$$.pid & t=$$!; \
	  wait

# The long soak: a million random keys under the sanitizers.
soak: deps
	@$(ASAN_CONFIGURE)
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@GRONAK_SOAK_KEYS=1000000 ./$(ASAN_BUILD)/tests/gronak_tests --gtest_filter='Soak*'

# Brings po/gronak.pot and every po/NAME.po up to date with the texts the
# sources mark for translation (see "Languages" in the README).
.PHONY: pot
pot: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRONAK_WERROR=$(WERROR) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) --target pot

# Regenerates the expected traces of the committed recordings: run it on
# purpose, after a change of behaviour that you mean.
replays: build
	@bash scripts/regenerate-replays.sh $(BUILD)

# The web page: a static site in $(WEB_BUILD)/site, built by Debian's
# emscripten, whose JS tools need Debian's node modules (acorn) on NODE_PATH.
WEB_BUILD ?= build-web
# Expanded when a recipe runs, after `deps` has installed emscripten (and acorn).
WEB_ENV = NODE_PATH=$(patsubst %/acorn/package.json,%,$(shell dpkg -L node-acorn 2>/dev/null | grep -m1 '/acorn/package.json$$'))

# Its icons are the package's, drawn by the native build's gronak_icons; its
# GIF encoder comes from npm.
web: build node_modules/.package-lock.json
	@./$(BUILD)/gronak_icons $(WEB_BUILD)/icons
	@$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=MinSizeRel -DGRONAK_WERROR=$(WERROR) -DGRONAK_WEB_ICONS=$(abspath $(WEB_BUILD)/icons) >/dev/null
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

serve: web
	@echo "GRONAK: http://127.0.0.1:8000/ (Ctrl-C stops the server)"
	@python3 -m http.server 8000 --bind 127.0.0.1 --directory $(WEB_BUILD)/site

# The page's GIF encoder (omggif) and the browser tests' packages
# (playwright-core, which downloads no browser).
node_modules/.package-lock.json: package.json package-lock.json
	@PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error

# Playwright drives Debian's Chromium over the site; the native game checks
# that what the page records plays back the same.
# node --test passes an empty folder: no test file is a failure here too.
test-web: build web node_modules/.package-lock.json
	@ls web/tests/*.test.mjs >/dev/null 2>&1 || { echo "test-web: no web/tests/*.test.mjs" >&2; exit 1; }
	@GRONAK_SITE=$(WEB_BUILD)/site GRONAK_BINARY=$(BUILD)/gronak node --test $(filter-out %/lighthouse.test.mjs,$(wildcard web/tests/*.test.mjs))
	@# Lighthouse times the page: alone, not beside the other tests' browsers.
	@GRONAK_SITE=$(WEB_BUILD)/site GRONAK_BINARY=$(BUILD)/gronak node --test web/tests/lighthouse.test.mjs

# The page's figures: size, first frame, idle script time, a whole game
# played back at speed 0 against the native game (Release) in a terminal.
# Everything in folders of its own, whatever build/ and build-web/ hold: the
# native game and its icons in build-bench, the page in build-bench-web, at
# WEB_OPT (the page's -Oz unless asked: `make bench-web WEB_OPT=-O3`).
BENCH_WEB_BUILD ?= build-bench-web
WEB_OPT ?= -Oz
bench-web: deps node_modules/.package-lock.json
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DGRONAK_BENCH=ON -DGRONAK_E2E=OFF -DGRONAK_WERROR=$(WERROR) >/dev/null
	@cmake --build build-bench -j $(JOBS) --target gronak gronak_icons gronak_whole_game gronak_session_bench
	@./build-bench/gronak_icons $(BENCH_WEB_BUILD)/icons
	@$(WEB_ENV) emcmake cmake -S . -B $(BENCH_WEB_BUILD) -DCMAKE_BUILD_TYPE=MinSizeRel -DGRONAK_WEB_OPT=$(WEB_OPT) -DGRONAK_WERROR=$(WERROR) -DGRONAK_WEB_ICONS=$(abspath $(BENCH_WEB_BUILD)/icons) >/dev/null
	@$(WEB_ENV) cmake --build $(BENCH_WEB_BUILD) -j $(JOBS)
	@$(WEB_ENV) cmake --build $(BENCH_WEB_BUILD) -j $(JOBS) --target gronak_netplay_bench_web
	@./build-bench/bench/gronak_whole_game build-bench/whole_game.rec >/dev/null
	@./build-bench/bench/gronak_session_bench build-bench/whole_game.rec 1 build-bench/whole_game_at_end.rec >/dev/null
	@echo "the page built at $(WEB_OPT)"
	@GRONAK_SITE=$(BENCH_WEB_BUILD)/site GRONAK_BINARY=build-bench/gronak GRONAK_WHOLE_GAME=build-bench/whole_game.rec \
	  GRONAK_WHOLE_GAME_AT_END=build-bench/whole_game_at_end.rec GRONAK_NETPLAY_BENCH=$(BENCH_WEB_BUILD)/bench node web/bench.mjs

# Coverage-guided fuzzing (libFuzzer, clang; tests/fuzz/): one target per
# input that strangers control. `make fuzz` runs each for
# GRONAK_FUZZ_SECONDS, all at once; `make test` runs each for 10 s. Either
# fails when a target finds a fault.
FUZZ_BUILD ?= build-fuzz
GRONAK_FUZZ_SECONDS ?= 60
.PHONY: fuzz fuzz-build test-fuzz
test: test-fuzz

fuzz-build: deps
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRONAK_FUZZ=ON -DGRONAK_E2E=OFF -DGRONAK_WERROR=$(WERROR) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets

fuzz: fuzz-build
	@bash tests/fuzz/run.sh $(FUZZ_BUILD) $(GRONAK_FUZZ_SECONDS)

test-fuzz: fuzz-build
	@bash tests/fuzz/run.sh $(FUZZ_BUILD) 10

# Installing: `make install PREFIX=/usr/local DESTDIR=` (DESTDIR stages the
# files elsewhere, as packagers do); `make package` writes the Debian package
# $(BUILD)/gronak_VERSION_ARCH.deb.
PREFIX ?= /usr/local
DESTDIR ?=
.PHONY: install package

install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

package: build
	@cmake --build $(BUILD) --target package

# make run   installs what building and running Zy needs, builds the program and starts Zy
# make test  installs what the tests need as well, builds everything and runs every test
# make test-sanitize  the same with AddressSanitizer and UndefinedBehaviorSanitizer, in its own folder
# make install    builds and installs Zy for this user (PREFIX=~/.local; PREFIX=/usr/local as root)
# make uninstall  takes away what make install put under PREFIX
# make bench      installs what the benchmarks need, builds them and runs them
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
SANITIZE_DIR ?= build-sanitize
# Half as many jobs as the machine has processors, and at least two: at one job per processor each
# job took more processor time (the build an eighth more, the sanitized tests a half more) for
# little less waiting.
JOBS ?= $(shell n=$$(nproc 2>/dev/null || echo 2); echo $$(( n / 2 > 2 ? n / 2 : 2 )))
PREFIX ?= $(HOME)/.local
# Zy is built with clang++ (scripts/packages/build.txt installs it): with precompiled headers it builds
# in about half the time g++ takes. A folder configured before keeps the compiler it has.
ZY_CXX ?= clang++
CONFIGURE = CXX=$(ZY_CXX) cmake -S . -G Ninja

.PHONY: all deps configure build program run test test-sanitize bench format clean install uninstall

all: build

# The Debian packages each command needs, by purpose (scripts/packages/*.txt): building, running,
# the tests, the benchmarks. A command's choice holds for the steps it runs first.
NEEDS = build
run program install: NEEDS = build run
test test-sanitize: NEEDS = build run test
bench: NEEDS = build run bench

deps:
	@bash scripts/install-deps.sh $(NEEDS)

# A folder that is configured already is left as it is: Ninja configures it again when a CMake
# file changes.
configure: deps
	@[ -f $(BUILD_DIR)/build.ninja ] || $(CONFIGURE) -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

# The program alone: zy and the two modules it loads.
program: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target zy

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: program
	./$(BUILD_DIR)/zy $(ARGS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# No optimisation and line tables only: the checks need no more, and unoptimised code under the
# sanitizers compiles in half the time, while the tests spend little of theirs in Zy's own code.
# The tests' own code is not instrumented, so their programs are linked from the objects the
# ordinary build compiled (it is built first); only the code under test is compiled again.
test-sanitize: build
	@[ -f $(SANITIZE_DIR)/build.ninja ] || $(CONFIGURE) -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		"-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O0 -g1 -DNDEBUG" -DZY_SANITIZE=ON \
		"-DZY_TEST_OBJECTS_FROM=$(abspath $(BUILD_DIR))" >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS)

# The desktop entry runs the installed program by its absolute path; see docs/shell.md.
# An install by someone other than the build folder's owner (sudo make install after a build by
# the user) builds nothing and writes nothing in that folder: it installs what the owner built,
# and says what to run instead when that is missing.
BUILD_OWNER := $(shell stat -c %u $(BUILD_DIR) 2>/dev/null)
ifeq ($(filter-out $(shell id -u),$(BUILD_OWNER)),)
install: program
	@cmake --install $(BUILD_DIR) --strip --prefix "$(abspath $(PREFIX))"
else
install: NEEDS = run
install: deps
	@bash scripts/check-built.sh $(BUILD_DIR)
	@cmake --install $(BUILD_DIR) --strip --prefix "$(abspath $(PREFIX))"
endif

uninstall:
	@cmake "-DPREFIX=$(abspath $(PREFIX))" -P packaging/uninstall.cmake

# A folder configured before the benchmarks' packages were installed looks for them again.
bench: configure
	@grep -q '^build benches:' $(BUILD_DIR)/build.ninja && grep -q '^XCB_XTEST_FOUND:INTERNAL=1' \
		$(BUILD_DIR)/CMakeCache.txt || cmake $(BUILD_DIR) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target benches
	@for b in $(BUILD_DIR)/bench/Bench*; do [ -x "$$b" ] && "$$b"; done

format:
	@find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)

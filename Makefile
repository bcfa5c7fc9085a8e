# make run   installs what is missing, builds and starts Zy
# make test  installs what is missing, builds and runs every test
# make test-sanitize  the same with AddressSanitizer and UndefinedBehaviorSanitizer, in its own folder
# make install    builds and installs Zy for this user (PREFIX=~/.local; PREFIX=/usr/local as root)
# make uninstall  takes away what make install put under PREFIX
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
SANITIZE_DIR ?= build-sanitize
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= $(HOME)/.local

.PHONY: all deps configure build run test test-sanitize bench format clean install uninstall

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/zy $(ARGS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# -O1 and line tables only: the checks need no more, and the build stays quick on a small machine.
test-sanitize: deps
	@cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		"-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" -DZY_SANITIZE=ON -DZY_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS)

# The desktop entry runs the installed program by its absolute path; see docs/shell.md.
install: build
	@cmake --install $(BUILD_DIR) --strip --prefix "$(abspath $(PREFIX))"

uninstall:
	@cmake "-DPREFIX=$(abspath $(PREFIX))" -P packaging/uninstall.cmake

bench: build
	@for b in $(BUILD_DIR)/bench/Bench*; do [ -x "$$b" ] && "$$b"; done

format:
	@find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)

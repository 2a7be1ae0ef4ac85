# Thin front: installs what is missing, then drives CMake and Ninja.
PACKAGES := cmake ninja-build pkg-config g++ libsdl2-dev libsdl2-mixer-dev \
  libsdl2-image-dev libcairo2-dev libpng-dev libvorbis-dev libx11-dev libgtest-dev \
  xvfb xauth xdotool x11-apps x11-utils openbox twm libegl1 libgl1-mesa-dri
# window managers for the real-window checks: one that starts after the game,
# one that places new windows itself and has no full screen of its own
PACKAGES += fluxbox wm2
# window managers for the window-place checks: one whose frame window is
# larger than the frame it shows, one that moves a window leaving full screen
PACKAGES += metacity jwm
# window managers for the late window manager check: two that neither frame
# windows nor know full screen, a tiling one, and one that focuses no new
# window unless configured to
PACKAGES += ratpoison xmonad spectrwm herbstluftwm
# clang with its runtime libraries for the loaders' fuzz targets (libFuzzer)
PACKAGES += clang libclang-rt-14-dev
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS := $(shell nproc)

.PHONY: run test build deps clean

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build -j $(JOBS)

run: build
	cd build/run && ../mirokane

test: build
	cd build && ctest --output-on-failure -j 2
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIROKANE_SANITIZE=ON >/dev/null
	cmake --build build-asan -j $(JOBS) --target unit_tests assets
	cd build-asan && ctest --output-on-failure -R unit_tests
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DMIROKANE_FUZZ=ON >/dev/null
	cmake --build build-fuzz -j $(JOBS) --target fuzz_image_loader fuzz_wav_loader fuzz_ogg_loader
	cd build-fuzz && ctest --output-on-failure -R fuzz_

clean:
	rm -rf build build-asan build-fuzz

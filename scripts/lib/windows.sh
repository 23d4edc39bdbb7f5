# The Windows cross-build with mingw-w64, for scripts/build-windows and
# scripts/test-windows. GLFW comes from Debian's glfw3 source package and
# GoogleTest from Debian's googletest package, both built as static Windows
# libraries; OpenAL Soft from Debian's openal-soft source package, built as
# its DLL (it is LGPL), which ships beside the game. All go into
# build-windows/ and are reused until what they were built with changes.
# shellcheck shell=bash source-path=SCRIPTDIR source-path=SCRIPTDIR/lib

# shellcheck source=source_packages.sh
source "$(dirname "${BASH_SOURCE[0]}")/source_packages.sh"

readonly windows_build_dir=$repo_root/build-windows
readonly toolchain_file=$repo_root/cmake/mingw-w64-x86_64.cmake
readonly glfw_prefix=$windows_build_dir/glfw-install
readonly gtest_prefix=$windows_build_dir/googletest-install
readonly openal_prefix=$windows_build_dir/openal-install
readonly game_build=$windows_build_dir/game
# The compilers the toolchain file names.
readonly windows_compilers=(x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-g++-posix)
readonly stb_include=/usr/include/stb
readonly private_apt_dir=$windows_build_dir/apt
readonly windows_build_packages=(gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix
                                 binutils-mingw-w64-x86-64 cmake ninja-build libstb-dev
                                 googletest dpkg-dev libz-mingw-w64-dev libxxhash-dev)
# What Wine needs to show a GL window (scripts/test-windows): Debian only
# recommends these.
# shellcheck disable=SC2034 # for the scripts that source this file
readonly wine_packages=(wine64 wine libgl1 libgl1-mesa-dri libxrandr2 libxrender1 libxi6 libxcursor1
                        libxinerama1 libxcomposite1 libxfixes3 libxxf86vm1)

# build_dependency PREFIX STAMP SOURCE WORK [cmake options...]: builds and
# installs one CMake project as static Windows libraries at prefix, staged
# in the scratch folder WORK (install_staged).
build_dependency() {
    local prefix=$1 stamp=$2 source=$3 work=$4
    shift 4
    run_job cmake -S "$source" -B "$work/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@"
    run_job cmake --build "$work/build" -j "$(build_jobs)"
    run_job env DESTDIR="$work/stage" cmake --install "$work/build"
    install_staged "$prefix" "$stamp" "$work"
}

build_glfw() {
    local work=$windows_build_dir/.work-glfw
    fetch_outdated_source "$private_apt_dir" glfw3 "$glfw_prefix" "$work" CMakeLists.txt \
        "$toolchain_file" "${windows_compilers[@]}" || return 0
    echo "Building GLFW from ${source_dir##*/}"
    build_dependency "$glfw_prefix" "$build_stamp" "$source_dir" "$work" \
        -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF
}

# OpenAL Soft's DLL with the one backend Windows needs (WASAPI; its null and
# loopback devices are always there) and nothing else: no utilities, examples
# or tests, no configuration program, no HRTF data sets or decoder presets.
# Linked -static, it carries its GCC runtime and winpthreads. Its headers
# declare three tables without extern, which GCC since 10 takes for
# definitions unless told -fcommon.
build_openal() {
    local work=$windows_build_dir/.work-openal
    fetch_outdated_source "$private_apt_dir" openal-soft "$openal_prefix" "$work" CMakeLists.txt \
        "$toolchain_file" "${windows_compilers[@]}" || return 0
    echo "Building OpenAL Soft from ${source_dir##*/}"
    build_dependency "$openal_prefix" "$build_stamp" "$source_dir" "$work" \
        -DLIBTYPE=SHARED -DALSOFT_UTILS=OFF -DALSOFT_NO_CONFIG_UTIL=ON -DALSOFT_EXAMPLES=OFF \
        -DALSOFT_TESTS=OFF -DALSOFT_CONFIG=OFF -DALSOFT_HRTF_DEFS=OFF -DALSOFT_AMBDEC_PRESETS=OFF \
        -DALSOFT_BACKEND_WASAPI=ON -DALSOFT_REQUIRE_WASAPI=ON -DALSOFT_BACKEND_DSOUND=OFF \
        -DALSOFT_BACKEND_WINMM=OFF -DALSOFT_BACKEND_PORTAUDIO=OFF -DALSOFT_BACKEND_WAVE=OFF \
        -DALSOFT_EMBED_HRTF_DATA=OFF -DALSOFT_BUILD_IMPORT_LIB=OFF "-DCMAKE_SHARED_LINKER_FLAGS=-static -s" \
        -DCMAKE_C_FLAGS=-fcommon
}

build_googletest() {
    local stamp work=$windows_build_dir/.work-googletest
    source_version=$(dpkg-query -W -f='${Version}' googletest)
    stamp=$(dependency_stamp "googletest $source_version" "$toolchain_file" "${windows_compilers[@]}")
    is_current "$gtest_prefix" "$stamp" && return 0
    rm -rf "$work"
    echo "Building GoogleTest $source_version from /usr/src/googletest"
    build_dependency "$gtest_prefix" "$stamp" /usr/src/googletest "$work" -DBUILD_GMOCK=OFF
}

build_game() {
    # Test discovery runs the Windows executable, so it waits for ctest.
    run_job cmake -S "$repo_root" -B "$game_build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_PREFIX_PATH="$glfw_prefix;$gtest_prefix;$openal_prefix" \
        -DGTest_DIR="$gtest_prefix/lib/cmake/GTest" \
        -DSTB_INCLUDE_DIR="$stb_include" \
        -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
        -DSHIELDFALL_WERROR=ON -DSHIELDFALL_BENCH=OFF -DSHIELDFALL_TOOLS=OFF
    run_job cmake --build "$game_build" -j "$(build_jobs)"
}

build_windows() {
    ensure_packages "${windows_build_packages[@]}"
    [ -f "$stb_include/stb_image.h" ] || fail "libstb-dev has no $stb_include/stb_image.h"
    mkdir -p "$windows_build_dir"
    build_glfw
    build_openal
    build_googletest
    build_game
    echo "Built:"
    find "$game_build" -name '*.exe' -not -path '*/CMakeFiles/*' -printf '  %p\n'
}

# The Windows cross-build with mingw-w64, for scripts/build-windows and
# scripts/test-windows. GLFW comes from Debian's glfw3 source package and
# GoogleTest from Debian's googletest package; both are built as static
# Windows libraries into build-windows/ and reused until what they were built
# with changes.
# shellcheck shell=bash source-path=SCRIPTDIR source-path=SCRIPTDIR/lib

# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

readonly windows_build_dir=$repo_root/build-windows
readonly toolchain_file=$repo_root/cmake/mingw-w64-x86_64.cmake
readonly glfw_prefix=$windows_build_dir/glfw-install
readonly gtest_prefix=$windows_build_dir/googletest-install
readonly game_build=$windows_build_dir/game
# The compilers the toolchain file names.
readonly windows_compilers=(x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-g++-posix)
readonly stb_include=/usr/include/stb
readonly private_apt_dir=$windows_build_dir/apt
# apt-get's and apt-cache's options for an apt configuration of this build's
# own, under build-windows/apt/: its only source is the deb-src entry that
# write_deb_src makes, its lists and cache stay there. The machine's apt
# sources and lists are left as they are.
readonly private_apt=(-o Dir::Etc::SourceList="$private_apt_dir/sources.list"
                      -o Dir::Etc::SourceParts="$private_apt_dir/sources.list.d"
                      -o Dir::State::Lists="$private_apt_dir/lists" -o Dir::Cache="$private_apt_dir/cache"
                      -o Debug::NoLocking=true -o APT::Sandbox::User="$(id -un)")
readonly windows_build_packages=(gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix
                                 binutils-mingw-w64-x86-64 cmake ninja-build libstb-dev
                                 googletest dpkg-dev libz-mingw-w64-dev libxxhash-dev)
# Written into each library's install prefix (see dependency_stamp).
readonly stamp_name=.shieldfall-build-stamp

# Names the command that stopped the script.
report_failures() {
    set -o errtrace
    trap 'echo "${0##*/}: failed: $BASH_COMMAND" >&2' ERR
}

distribution_codename() {
    # shellcheck source=/dev/null
    (. /etc/os-release && echo "${VERSION_CODENAME:?no VERSION_CODENAME in /etc/os-release}")
}

# write_deb_src CODENAME: a deb-src twin of the machine's entry that serves
# the release's binary packages, in that entry's own format (deb822 stanza or
# one-line), so that its mirror and keyring options stay the same.
write_deb_src() {
    local codename=$1 entry file index parts=$private_apt_dir/sources.list.d
    # shellcheck disable=SC2016 # apt's own placeholder
    entry=$(apt-get indextargets --format '$(SOURCESENTRY)' \
        'Identifier: Packages' "Release: $codename" | head -n 1)
    [ -n "$entry" ] || fail "no apt source for $codename to take a deb-src entry from"
    file=${entry%:*}
    index=${entry##*:}
    rm -rf "$private_apt_dir"
    mkdir -p "$parts" "$private_apt_dir/lists/partial" "$private_apt_dir/cache/archives/partial"
    : >"$private_apt_dir/sources.list"
    if [[ $file == *.sources ]]; then
        # apt counts stanzas, not comment-only paragraphs.
        awk -v wanted="$index" 'BEGIN { RS = "" } /(^|\n)[^#]/ && ++n == wanted' "$file" |
            sed 's/^Types:.*/Types: deb-src/' >"$parts/deb-src.sources"
    else
        sed -n "${index}s/^deb /deb-src /p" "$file" >"$parts/deb-src.list"
    fi
}

# Fetches the source lists into the private configuration, made anew.
update_source_lists() {
    write_deb_src "$(distribution_codename)"
    echo "Fetching the list of Debian's source packages into $private_apt_dir"
    run_job apt-get "${private_apt[@]}" update -qq || fail "cannot fetch the source package lists"
}

# The newest version of the glfw3 source package on offer.
# Nothing before the lists are fetched.
glfw_source_version() {
    local listing
    listing=$(apt-cache "${private_apt[@]}" showsrc --only-source glfw3 2>/dev/null) || return 0
    sed -n 's/^Version: //p' <<<"$listing" | sort -V | tail -n 1
}

# dependency_stamp SOURCE_VERSION: what a cached library depends on besides
# its source, as one hash: the compilers (their version output), the
# toolchain file (its content) and the source package's version.
dependency_stamp() {
    local compiler
    {
        echo "$1"
        for compiler in "${windows_compilers[@]}"; do "$compiler" --version; done
        cat "$toolchain_file"
    } | sha256sum | cut -d ' ' -f 1
}

# is_current PREFIX STAMP: the prefix holds a build made with what the stamp says.
is_current() {
    [ -f "$1/$stamp_name" ] && [ "$(cat "$1/$stamp_name")" = "$2" ]
}

# build_dependency PREFIX STAMP SOURCE WORK [cmake options...]: builds and
# installs one CMake project as static Windows libraries at prefix. The
# install is staged in the scratch folder WORK and moved into place last,
# with its stamp, so prefix exists only when it is complete.
build_dependency() {
    local prefix=$1 stamp=$2 source=$3 work=$4
    shift 4
    run_job cmake -S "$source" -B "$work/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@"
    run_job cmake --build "$work/build" -j "$(build_jobs)"
    run_job env DESTDIR="$work/stage" cmake --install "$work/build"
    echo "$stamp" >"$work/stage$prefix/$stamp_name"
    rm -rf "$prefix"
    mv "$work/stage$prefix" "$prefix"
    rm -rf "$work"
}

build_glfw() {
    local version stamp work=$windows_build_dir/.work-glfw source
    version=$(glfw_source_version)
    # Lists fetched once serve later builds; none, or one that names no
    # glfw3, are fetched again.
    [ -n "$version" ] || { update_source_lists && version=$(glfw_source_version); }
    [ -n "$version" ] || fail "apt offers no glfw3 source package"
    stamp=$(dependency_stamp "glfw3 $version")
    is_current "$glfw_prefix" "$stamp" && return 0
    rm -rf "$work"
    mkdir -p "$work/source"
    run_job env -C "$work/source" apt-get "${private_apt[@]}" source -q "glfw3=$version" ||
        fail "cannot get the glfw3 source package (apt-get source glfw3=$version)"
    source=$(find "$work/source" -mindepth 2 -maxdepth 2 -name CMakeLists.txt -printf '%h\n')
    [ -n "$source" ] || fail "the glfw3 source package unpacked no CMake project"
    echo "Building GLFW from ${source##*/}"
    build_dependency "$glfw_prefix" "$stamp" "$source" "$work" \
        -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF
}

build_googletest() {
    local version stamp work=$windows_build_dir/.work-googletest
    version=$(dpkg-query -W -f='${Version}' googletest)
    stamp=$(dependency_stamp "googletest $version")
    is_current "$gtest_prefix" "$stamp" && return 0
    rm -rf "$work"
    echo "Building GoogleTest $version from /usr/src/googletest"
    build_dependency "$gtest_prefix" "$stamp" /usr/src/googletest "$work"
}

build_game() {
    # Test discovery runs the Windows executable, so it waits for ctest.
    run_job cmake -S "$repo_root" -B "$game_build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_PREFIX_PATH="$glfw_prefix;$gtest_prefix" \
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
    build_googletest
    build_game
    echo "Built:"
    find "$game_build" -name '*.exe' -not -path '*/CMakeFiles/*' -printf '  %p\n'
}

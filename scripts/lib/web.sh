# The browser's build with Debian's emscripten, for scripts/build-web,
# scripts/test-web and scripts/package: zlib built with emcc from Debian's
# zlib source package into build/web-build/, then the page and the node build
# of the command line into build/web/; and the page's zip.
# shellcheck shell=bash source-path=SCRIPTDIR source-path=SCRIPTDIR/lib

# shellcheck source=source_packages.sh
source "$(dirname "${BASH_SOURCE[0]}")/source_packages.sh"

readonly web_build_dir=$repo_root/build/web-build
readonly web_site=$repo_root/build/web
readonly web_toolchain_file=$repo_root/cmake/emscripten.cmake
readonly web_apt_dir=$web_build_dir/apt
readonly zlib_prefix=$web_build_dir/zlib-install
readonly web_game_build=$web_build_dir/game
readonly web_compilers=(emcc em++)
# emscripten ships its system libraries prebuilt; stb_image is compiled
# from libstb-dev's header, XXH64 from libxxhash-dev's. dpkg-dev unpacks the
# zlib source package.
readonly web_build_packages=(emscripten binaryen lld cmake make libstb-dev libxxhash-dev dpkg-dev)
# The web suite's (scripts/test-web): puppeteer-core (tests/web/package.json)
# drives Debian's Chromium, which draws the page's text with the fonts there
# are. The zip is made with the last commit's time (git) and unpacked by unzip.
# shellcheck disable=SC2034 # for the scripts that source this file
readonly web_test_packages=(nodejs chromium fonts-dejavu-core git unzip)
# What the page's files are: the zip of scripts/package holds these.
readonly web_site_files=(index.html page.js page.css shieldfall.js shieldfall.wasm data icons
                         LICENSE THIRD-PARTY-NOTICES.txt)

# Node's package client. The nodejs package of nodesource (not Debian's)
# carries its own npm and conflicts with Debian's: there, its own serves.
npm_package() {
    dpkg-query -W -f='${Provides}' nodejs 2>/dev/null | grep -qw npm || echo npm
}

# emscripten's own scripts run under node and need its packages (acorn), which
# Debian's node finds in /usr/share/nodejs by itself and another node does not.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# zlib's own configure and Makefile with emcc: a static libz.a and its
# headers, staged and moved into place with its stamp, as the Windows build's
# libraries are.
build_zlib() {
    local work=$web_build_dir/.work-zlib
    fetch_outdated_source "$web_apt_dir" zlib "$zlib_prefix" "$work" zlib.h \
        "$web_toolchain_file" "${web_compilers[@]}" || return 0
    echo "Building zlib from ${source_dir##*/} with emcc"
    run_job env -C "$source_dir" emconfigure ./configure --static --prefix="$zlib_prefix" >/dev/null
    run_job env -C "$source_dir" emmake make -j "$(build_jobs)" libz.a >/dev/null
    run_job env -C "$source_dir" emmake make install DESTDIR="$work/stage" >/dev/null
    install_staged "$zlib_prefix" "$build_stamp" "$work"
}

build_web_game() {
    run_job cmake -S "$repo_root" -B "$web_game_build" \
        -DCMAKE_TOOLCHAIN_FILE="$web_toolchain_file" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_PREFIX_PATH="$zlib_prefix" -DSTB_INCLUDE_DIR=/usr/include/stb \
        -DSHIELDFALL_WEB_SITE="$web_site" -DSHIELDFALL_WERROR=ON \
        -DSHIELDFALL_TESTS=OFF -DSHIELDFALL_BENCH=OFF -DSHIELDFALL_TOOLS=OFF >/dev/null
    run_job cmake --build "$web_game_build" -j "$(build_jobs)"
}

build_web() {
    ensure_packages "${web_build_packages[@]}"
    [ -f /usr/include/stb/stb_image.h ] || fail "libstb-dev has no /usr/include/stb/stb_image.h"
    mkdir -p "$web_build_dir"
    build_zlib
    build_web_game
    local file
    for file in "${web_site_files[@]}" node/shieldfall.js; do
        [ -e "$web_site/$file" ] || fail "the web build made no $web_site/$file"
    done
    echo "Built $web_site: ${web_site_files[*]}, and node/shieldfall.js"
}

# The page's zip, named for the project's version.
web_zip_name() {
    echo "shieldfall-$(project_version)-web.zip"
}

# make_web_zip ZIP: the page's files in a folder named as the zip, made as
# reproducibly as CPack's packages (cmake/sorted_archives.cmake): sorted by
# name, the same modes whatever the umask, and every time the environment's
# SOURCE_DATE_EPOCH, else the last commit's. ZIP is a full path.
make_web_zip() {
    local zip=$1 name epoch work files
    name=$(basename "$zip" .zip)
    epoch=${SOURCE_DATE_EPOCH:-$(git -C "$repo_root" log -1 --format=%ct)}
    work=$(mktemp -d)
    at_exit rm -rf "$work"
    mkdir "$work/$name"
    cp -r "${web_site_files[@]/#/$web_site/}" "$work/$name/"
    chmod -R u=rwX,go=rX "$work/$name"
    mapfile -t files < <(cd "$work" && find "$name" -type f | LC_ALL=C sort)
    run_job env -C "$work" SOURCE_DATE_EPOCH="$epoch" cmake -E tar cf "$zip" --format=zip -- "${files[@]}"
}

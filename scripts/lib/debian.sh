# The Debian packages (debian/), for scripts/package, scripts/test and
# scripts/reproduce: dpkg-buildpackage in a copy of the sources under build/,
# so that the source package and what else it writes beside the source
# folder stay in the build folder; lintian's check of what it made; and the
# comparison of two builds.
# shellcheck shell=bash source-path=SCRIPTDIR source-path=SCRIPTDIR/lib

# Unless a library of the other builds has sourced it already.
# shellcheck source=common.sh
[ -n "${repo_root:-}" ] || source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# What makes and checks the packages; debian/control's Build-Depends come
# through apt-get build-dep.
readonly debian_tools=(dpkg-dev debhelper lintian)

# Installs the tools, then whatever debian/control's Build-Depends names
# that is missing.
ensure_debian_build_dependencies() {
    ensure_packages "${debian_tools[@]}"
    dpkg-checkbuilddeps "$repo_root/debian/control" 2>/dev/null && return 0
    echo "Installing debian/control's Build-Depends"
    apt_get update -qq
    apt_get build-dep -y -qq --no-install-recommends "$repo_root/"
}

# The file names of what dpkg-buildpackage makes: the source package, the
# .deb and its -dbgsym, the upload that lists them and the build's record.
debian_source_files() {
    local version
    version=$(project_version)
    echo "shieldfall_$version.dsc shieldfall_$version.tar.xz"
}

debian_binary_files() {
    local version arch
    version=$(project_version)
    arch=$(dpkg-architecture -qDEB_HOST_ARCH)
    echo "shieldfall_${version}_$arch.deb shieldfall-dbgsym_${version}_$arch.deb"
}

debian_changes_file() {
    echo "shieldfall_$(project_version)_$(dpkg-architecture -qDEB_HOST_ARCH).changes"
}

# The build's record, which the .changes lists beside the packages.
debian_buildinfo_file() {
    echo "shieldfall_$(project_version)_$(dpkg-architecture -qDEB_HOST_ARCH).buildinfo"
}

# copy_sources FOLDER: the source tree into FOLDER, less what no package is
# made of: the version control's files, the build folders (and those of
# older checkouts, build-*/ at the top) and node's packages. The modes are
# those of any checkout, whatever the umask it was made under, and the
# times the copy's own (later than the changelog's, to which the packages
# clamp them), whenever the checkout was made.
copy_sources() {
    mkdir -p "$1"
    sources_archive | tar -C "$1" -x -m -f -
    chmod -R u+rw,go=rX "$1"
}

# The sources that copy_sources copies, as a tar archive on the standard
# output, the same for the same files.
sources_archive() {
    tar -C "$repo_root" --exclude-vcs --exclude=./build --exclude='./build-*' --exclude=node_modules \
        --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -cf - .
}

# debian_source_folder FOLDER: where make_debian_packages copies the sources.
debian_source_folder() {
    echo "$1/shieldfall-$(project_version)"
}

# make_debian_packages FOLDER [ENV...]: the source package, the .deb and its
# -dbgsym, made in FOLDER by dpkg-buildpackage in a copy of the sources,
# with the environment's changes ENV (NAME=VALUE, as env takes them). Its
# output is in FOLDER/build.log, shown when it fails.
make_debian_packages() {
    local folder=$1 copy
    shift
    copy=$(debian_source_folder "$folder")
    rm -rf "$folder"
    copy_sources "$copy"
    echo "== dpkg-buildpackage in $copy"
    run_job env -C "$copy" "$@" dpkg-buildpackage -us -uc -J"$(build_jobs)" >"$folder/build.log" 2>&1 ||
        { tail -n 60 "$folder/build.log" >&2; fail "dpkg-buildpackage failed: see $folder/build.log"; }
}

# lint_debian_packages FOLDER: lintian, every tag shown (pedantic,
# informational and experimental ones too), on the .dsc, the .deb and the
# .changes (and so the -dbgsym) must print nothing. Tags go to the standard
# output; lintian's own notes to the standard error, where the one on running
# as root (as in a fresh root) is left out.
lint_debian_packages() {
    local folder=$1 files=() report
    read -r -a files <<<"$(debian_source_files) $(debian_binary_files)"
    echo "== lintian --pedantic -I -E on ${files[0]}, ${files[2]} and $(debian_changes_file)"
    report=$(cd "$folder" && lintian --pedantic -I -E "${files[0]}" "${files[2]}" "$(debian_changes_file)" \
        2> >(grep -v -x 'running with root privileges is not recommended!' >&2)) || fail "lintian: $report"
    [ -z "$report" ] || fail "lintian: $report"
    echo "clean"
}

# compare_debian_packages FIRST SECOND: the two builds made the same source
# package, .deb and -dbgsym, byte for byte.
compare_debian_packages() {
    local file differing=()
    for file in $(debian_source_files) $(debian_binary_files); do
        cmp -s "$1/$file" "$2/$file" || differing+=("$file")
    done
    [ ${#differing[@]} -eq 0 ] || fail "two builds made different ${differing[*]} ($1, $2)"
    echo "the same bytes: $(debian_source_files) $(debian_binary_files)"
}

# check_debian_packages_reproduce FIRST SECOND: the packages made twice
# without their tests (DEB_BUILD_OPTIONS=nocheck), in FIRST and SECOND, and
# compared: the second build in another build path, time zone (26 hours
# apart, as reprotest's), locale, umask, home folder and kernel name, what
# varies between two machines at no cost. scripts/reproduce varies the rest
# too, with reprotest. Made again only when the sources or the installed
# packages have changed since the last check (a stamp in FIRST).
check_debian_packages_reproduce() {
    local first=$1 second=$2 saved_umask home stamp
    stamp=$({ sources_archive | sha256sum; dpkg-query -W; } | sha256sum)
    if [ "$(cat "$first/check-stamp" 2>/dev/null)" = "$stamp" ]; then
        echo "== the Debian packages: checked already, of these sources and these installed packages"
        return 0
    fi
    saved_umask=$(umask)
    umask 022
    make_debian_packages "$first" DEB_BUILD_OPTIONS=nocheck TZ=GMT+12 LC_ALL=C.UTF-8
    home=$(mktemp -d)
    at_exit rm -rf "$home"
    umask 002
    make_debian_packages "$second" DEB_BUILD_OPTIONS=nocheck TZ=GMT-14 LC_ALL=C HOME="$home" \
        setarch "$(uname -m)" --uname-2.6
    umask "$saved_umask"
    compare_debian_packages "$first" "$second"
    echo "$stamp" >"$first/check-stamp"
}

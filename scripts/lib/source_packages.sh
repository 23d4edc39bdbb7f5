# Debian's source packages for the cross-builds (GLFW for Windows, zlib for
# the browser), fetched through an apt configuration of a build's own, and the
# stamps that say when a library built from one must be built again.
# shellcheck shell=bash source-path=SCRIPTDIR source-path=SCRIPTDIR/lib

# Sourced once, by whichever of the builds' libraries comes first.
[ -z "${source_packages_sourced:-}" ] || return 0
readonly source_packages_sourced=1

# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Written into each library's install prefix (see dependency_stamp).
readonly stamp_name=.shieldfall-build-stamp
# Beside it, the version of the Debian package the library was built from,
# which the game's build writes into the notices it ships (cmake/notices.cmake).
readonly source_version_file=source-version

# Names the command that stopped the script.
report_failures() {
    set -o errtrace
    trap 'echo "${0##*/}: failed: $BASH_COMMAND" >&2' ERR
}

distribution_codename() {
    # shellcheck source=/dev/null
    (. /etc/os-release && echo "${VERSION_CODENAME:?no VERSION_CODENAME in /etc/os-release}")
}

# private_apt_options DIR: apt-get's and apt-cache's options, one a line, for
# an apt configuration of a build's own in DIR: its only source is the deb-src
# entry that write_deb_src makes, its lists and cache stay there. The
# machine's apt sources and lists are left as they are.
private_apt_options() {
    printf '%s\n' -o "Dir::Etc::SourceList=$1/sources.list" -o "Dir::Etc::SourceParts=$1/sources.list.d" \
        -o "Dir::State::Lists=$1/lists" -o "Dir::Cache=$1/cache" \
        -o Debug::NoLocking=true -o "APT::Sandbox::User=$(id -un)"
}

# write_deb_src DIR CODENAME: in DIR, a deb-src twin of the machine's entry
# that serves the release's binary packages, in that entry's own format
# (deb822 stanza or one-line), so that its mirror and keyring options stay the same.
write_deb_src() {
    local dir=$1 codename=$2 entry file index parts=$1/sources.list.d
    # shellcheck disable=SC2016 # apt's own placeholder
    entry=$(apt-get indextargets --format '$(SOURCESENTRY)' \
        'Identifier: Packages' "Release: $codename" | head -n 1)
    [ -n "$entry" ] || fail "no apt source for $codename to take a deb-src entry from"
    file=${entry%:*}
    index=${entry##*:}
    rm -rf "$dir"
    mkdir -p "$parts" "$dir/lists/partial" "$dir/cache/archives/partial"
    : >"$dir/sources.list"
    if [[ $file == *.sources ]]; then
        # apt counts stanzas, not comment-only paragraphs.
        awk -v wanted="$index" 'BEGIN { RS = "" } /(^|\n)[^#]/ && ++n == wanted' "$file" |
            sed 's/^Types:.*/Types: deb-src/' >"$parts/deb-src.sources"
    else
        sed -n "${index}s/^deb /deb-src /p" "$file" >"$parts/deb-src.list"
    fi
}

# update_source_lists DIR: fetches the source lists into the private
# configuration in DIR, made anew.
update_source_lists() {
    local options
    write_deb_src "$1" "$(distribution_codename)"
    mapfile -t options < <(private_apt_options "$1")
    echo "Fetching the list of Debian's source packages into $1"
    run_job apt-get "${options[@]}" update -qq || fail "cannot fetch the source package lists"
}

# offered_source_version DIR PACKAGE: the newest version of the source
# package that the lists in DIR offer; nothing before they are fetched.
offered_source_version() {
    local options listing
    mapfile -t options < <(private_apt_options "$1")
    listing=$(apt-cache "${options[@]}" showsrc --only-source "$2" 2>/dev/null) || return 0
    sed -n 's/^Version: //p' <<<"$listing" | sort -V | tail -n 1
}

# ensure_source_lists DIR PACKAGE: lists in DIR that offer the source
# package. Lists fetched once serve later builds; none, or ones that name no
# such package, are fetched again.
ensure_source_lists() {
    [ -n "$(offered_source_version "$1" "$2")" ] || update_source_lists "$1"
    [ -n "$(offered_source_version "$1" "$2")" ] || fail "apt offers no $2 source package"
}

# fetch_source DIR PACKAGE VERSION WORK: unpacks that version of the source
# package into WORK, a new folder, through the configuration in DIR.
fetch_source() {
    local options
    mapfile -t options < <(private_apt_options "$1")
    rm -rf "$4"
    mkdir -p "$4"
    run_job env -C "$4" apt-get "${options[@]}" source -q "$2=$3" ||
        fail "cannot get the $2 source package (apt-get source $2=$3)"
}

# dependency_stamp SOURCE_VERSION TOOLCHAIN_FILE COMPILER...: what a cached
# library depends on besides its source, as one hash: the compilers (their
# version output), the toolchain file (its content), the source package's
# version, and the files the prefix holds besides the library.
dependency_stamp() {
    local compiler
    {
        echo "$1"
        echo "$source_version_file"
        for compiler in "${@:3}"; do "$compiler" --version; done
        cat "$2"
    } | sha256sum | cut -d ' ' -f 1
}

# is_current PREFIX STAMP: the prefix holds a build made with what the stamp says.
is_current() {
    [ -f "$1/$stamp_name" ] && [ "$(cat "$1/$stamp_name")" = "$2" ]
}

# fetch_outdated_source DIR PACKAGE PREFIX WORK MARKER TOOLCHAIN_FILE COMPILER...:
# unless PREFIX holds the library built from the newest version of the source
# package on offer with these compilers and toolchain file, fetches that
# version into WORK/source and sets source_dir to its folder that holds the
# file MARKER, source_version to that version, and build_stamp to the stamp
# the build is to carry. Returns 1 when the prefix is current: nothing to build.
fetch_outdated_source() {
    local dir=$1 package=$2 prefix=$3 work=$4 marker=$5
    ensure_source_lists "$dir" "$package"
    source_version=$(offered_source_version "$dir" "$package")
    build_stamp=$(dependency_stamp "$package $source_version" "${@:6}")
    is_current "$prefix" "$build_stamp" && return 1
    fetch_source "$dir" "$package" "$source_version" "$work/source"
    source_dir=$(find "$work/source" -mindepth 2 -maxdepth 2 -name "$marker" -printf '%h\n')
    [ -n "$source_dir" ] || fail "the $package source package unpacked no $marker"
}

# install_staged PREFIX STAMP WORK: the library installed into WORK/stage (as
# DESTDIR) moved to PREFIX with source_version and its stamp, last, so that
# PREFIX exists only when it is complete; WORK goes.
install_staged() {
    echo "$source_version" >"$3/stage$1/$source_version_file"
    echo "$2" >"$3/stage$1/$stamp_name"
    rm -rf "$1"
    mv "$3/stage$1" "$1"
    rm -rf "$3"
}

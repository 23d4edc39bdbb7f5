#!/usr/bin/env bash
# README's "From the sources" installs the packages that scripts/run
# installs (build_packages in scripts/lib/common.sh), no more and no fewer.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../../scripts/lib/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/common.sh"

# The packages that the block's apt-get install line names, one a line.
readme_packages() {
    awk '/\*\*From the sources\*\*/ { found = 1 } found && /^ *```sh/ { inside = 1; next }
         inside && /^ *```/ { exit } inside && /apt-get install/' "$repo_root/README.md" |
        tr ' ' '\n' | grep -v -e '^$' -e '^-' -e '^sudo$' -e '^apt-get$' -e '^install$'
}

main() {
    local readme scripts
    readme=$(readme_packages | sort)
    scripts=$(printf '%s\n' "${build_packages[@]}" | sort)
    [ -n "$readme" ] || fail "README's From the sources block installs no packages"
    if [ "$readme" != "$scripts" ]; then
        diff <(echo "$readme") <(echo "$scripts") | sed -n 's/^</only in README:/p; s/^>/only in build_packages:/p' >&2 || true
        fail "README's From the sources block and build_packages name different packages"
    fi
    echo "README and scripts/run install the same ${#build_packages[@]} packages"
}

main "$@"

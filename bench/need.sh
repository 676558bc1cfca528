# Sourced by the comparison scripts: `need TOOL:PACKAGE ...` stops with a message naming the
# Debian package of every tool that is missing.
need() {
    local missing="" pair tool pkg
    for pair in "$@"; do
        tool=${pair%%:*}
        pkg=${pair#*:}
        if [ "${tool#/}" != "$tool" ]; then
            [ -x "$tool" ] || missing="$missing $pkg"
        else
            command -v "$tool" >/dev/null 2>&1 || missing="$missing $pkg"
        fi
    done
    if [ -n "$missing" ]; then
        echo "$(basename "$0"): missing tools; install the Debian packages:$missing" >&2
        exit 2
    fi
}

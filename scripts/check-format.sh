#!/usr/bin/env bash
# Checks that every C++ file of the project matches .clang-format.
#   scripts/check-format.sh          list the files that differ, exit 1 if any
#   scripts/check-format.sh --fix    rewrite them in place
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=$(command -v clang-format || command -v clang-format-14 || true)
if [[ -z "$clang_format" ]]; then
    echo "check-format: clang-format is not installed (scripts/deps.sh build installs it)" >&2
    exit 2
fi

# Tracked and new (not ignored) files, so a file not yet added is checked too.
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' | sort -u |
    while read -r f; do [[ -f "$f" ]] && echo "$f"; done)

if [[ "${1:-}" == --fix ]]; then
    printf '%s\0' "${files[@]}" | xargs -0 -r "$clang_format" -i
    exit 0
fi

bad=()
for f in "${files[@]}"; do
    if ! "$clang_format" --dry-run --Werror "$f" >/dev/null 2>&1; then
        bad+=("$f")
    fi
done
if ((${#bad[@]} > 0)); then
    echo "These files do not match .clang-format (fix with: cmake --build <build dir> --target format," >&2
    echo "or scripts/check-format.sh --fix):" >&2
    printf '  %s\n' "${bad[@]}" >&2
    exit 1
fi
echo "Formatting: ${#files[@]} files match .clang-format."

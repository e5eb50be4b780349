#!/bin/sh
# What the release stub weighs and what each part adds: the program's own
# code, each library linked into it, the C and C++ runtime pieces, the
# skin's images, fonts, language files and layouts, and the rest of the
# file (ELF headers, dynamic linking tables, alignment). Goal: 5 MiB.
#
#   bench/size.sh [RELEASE_DIR]     (default build/release; run `make release` first)
set -eu
DIR=${1:-build/release}
STUB="$DIR/installer-stub"
MAP="$DIR/installer-stub.map"
for f in "$STUB" "$MAP"; do
    [ -f "$f" ] || { echo "size: $f is missing; run \`make release\`" >&2; exit 1; }
done

kib() { awk -v b="$1" 'BEGIN { printf "%9.1f KiB", b / 1024 }'; }
row() { printf '  %-44s %s\n' "$1" "$(kib "$2")"; }

total=$(stat -c %s "$STUB")
# The skin section's size, from the section headers.
skin=$(readelf -S -W "$STUB" | awk 'function hex(s,  i, v) { s = tolower(s); sub(/^0x/, "", s); v = 0
        for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
        return v }
    $2 == ".ZIPRES.138" { print hex($6) }')

echo "Release stub $STUB: $(kib "$total") ($total bytes; goal 5 MiB = 5242880)"
echo "Code and data linked in (allocated sections of the link map):"
# Input sections after "Linker script and memory map", in output sections
# that take room in the file, summed by the archive or object they come from.
code=$(awk '
    function hex(s,  i, v) { s = tolower(s); sub(/^0x/, "", s); v = 0
        for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
        return v }
    /^Linker script and memory map/ { on = 1; next }
    !on { next }
    /^[.a-zA-Z]/ { split($1, o, " "); out = o[1]
                   skip = (out ~ /^\.(debug|comment|bss|tbss|note\.GNU-stack|gnu\.build)/) }
    /^ \.[^ ]+$/ { pending = 1; next }
    {
        if (skip) { pending = 0; next }
        if (pending && $1 ~ /^0x/ && $2 ~ /^0x/ && NF >= 3) { size = hex($2); file = $3 }
        else if ($1 ~ /^\./ && $2 ~ /^0x/ && $3 ~ /^0x/ && NF >= 4) { size = hex($3); file = $4 }
        else { pending = 0; next }
        pending = 0
        sub(/\(.*$/, "", file)
        n = split(file, dirs, "/"); name = dirs[n]
        if (out ~ /^\.(interp|note|gnu\.hash|gnu\.version|dynsym|dynstr|rela|plt|got|dynamic|eh_frame_hdr)/)
            part = "linker-made tables (dynamic symbols, relocations, PLT, GOT)"
        else if (name ~ /^lib(curl|tinyxml2|jsoncpp|zip)\.a$/) part = name " (from Debian sources)"
        else if (name == "libeasylogging.a") part = "easylogging++ (compiled from its Debian header package)"
        else if (file ~ /^\/usr\/lib/) part = "C and C++ start-up and runtime objects"
        else part = "the stub'"'"'s own code"
        sum[part] += size
    }
    END { for (p in sum) printf "%d\t%s\n", sum[p], p }' "$MAP" | sort -rn)
echo "$code" | while IFS="$(printf '\t')" read -r bytes part; do row "$part" "$bytes"; done
code_total=$(echo "$code" | awk -F'\t' '{ s += $1 } END { print s + 0 }')

echo "Skin section .ZIPRES.138 (compressed in the ZIP):"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
objcopy --dump-section .ZIPRES.138="$tmp/skin.zip" "$STUB" "$tmp/copy"
zipinfo -l "$tmp/skin.zip" 2>/dev/null | awk '
    NF >= 10 && $1 ~ /^[-d]/ {
        name = $NF
        if (name ~ /\/$/) next
        if (name ~ /\.(png|jpe?g|gif|bmp|ico)$/) part = "images"
        else if (name ~ /\.(ttf|otf|ttc)$/) part = "fonts"
        else if (name ~ /^language\//) part = "language files"
        else part = "layouts, licence and configuration"
        sum[part] += $6; n[part]++
    }
    END {
        if (!("fonts" in sum)) { sum["fonts"] = 0; n["fonts"] = 0 }
        for (p in sum) printf "%d\t%s (%d files)\n", sum[p], p, n[p]
    }' | sort -rn >"$tmp/parts"
while IFS="$(printf '\t')" read -r bytes part; do row "$part" "$bytes"; done <"$tmp/parts"
entries=$(awk -F'\t' '{ s += $1 } END { print s + 0 }' "$tmp/parts")
row "ZIP headers and directory" $((skin - entries))

echo "Rest of the file:"
row "ELF and section headers, alignment" $((total - code_total - skin))

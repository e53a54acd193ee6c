# Makes a small tree in folder $1 that every comparison method has work in: copies under other
# names, equal names with other contents, files of one size with other bytes, empty files,
# files past the CRC and MD5 block sizes, more same-size files than the MD5 lanes take at
# once, a name that is not UTF-8, and entries every search passes over (a symbolic link, a
# FIFO). Deterministic: the same bytes on every machine.
make_fixture_tree() {
    local root=$1
    mkdir -p "$root/a/deep/er" "$root/b" "$root/c"
    printf 'hello twins\n' >"$root/a/one.txt"
    printf 'hello twins\n' >"$root/b/copy of one.txt"
    printf 'hello twins\n' >"$root/c/one.txt"
    printf 'other bytes\n' >"$root/b/one.txt"
    printf 'HELLO TWINS\n' >"$root/a/deep/same-size.txt"
    : >"$root/a/empty"
    : >"$root/b/empty"
    : >"$root/c/also-empty"
    # Larger files: a pseudo-random stream from a fixed seed, cut at sizes around block edges.
    local size
    for size in 63 64 65 4095 4096 4097 65535 65536 65537 262144 300001; do
        awk -v n="$size" 'BEGIN { s = 12345; for (i = 0; i < n; i++) {
            s = (s * 1103515245 + 12345) % 2147483648; printf "%c", 32 + (s % 90) } }' \
            >"$root/a/deep/er/r$size.bin"
        cp "$root/a/deep/er/r$size.bin" "$root/c/r$size.copy"
    done
    # The same size, the last byte different: '~' is outside the stream's bytes (32 to 121).
    cp "$root/a/deep/er/r65536.bin" "$root/b/r65536.lastbyte"
    printf '~' | dd of="$root/b/r65536.lastbyte" bs=1 seek=65535 conv=notrunc status=none
    # Twenty files of one size in pairs: more than eight lanes' worth.
    local i
    for i in $(seq 10 29); do
        printf 'group %04d %0500d\n' $((i / 2)) 0 >"$root/b/pair$i"
    done
    printf 'name bytes that are not UTF-8\n' >"$root/c/caf$(printf '\351').txt"
    printf 'name bytes that are not UTF-8\n' >"$root/a/caf$(printf '\351').txt"
    # Beside it a name that sorts after it where char is signed (x86) and before it where char
    # is unsigned (arm64), unless names are compared as unsigned bytes everywhere.
    printf 'name bytes that are not UTF-8\n' >"$root/c/cafe.txt"
    printf 'name bytes that are not UTF-8\n' >"$root/a/cafe.txt"
    ln -s ../a/one.txt "$root/b/link-to-one.txt"
    mkfifo "$root/c/fifo"
}

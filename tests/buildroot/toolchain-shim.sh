#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes Debian's armhf cross compiler into a Buildroot external toolchain,
# for the Buildroot test only:
#   tests/buildroot/toolchain-shim.sh glibc|musl <folder>
#
# Buildroot refuses distribution toolchains on purpose: it rejects a
# compiler configured --with-sysroot=/, and finds the sysroot from where the
# compiler says libc.a is, wanting usr/include beside it, which Debian's
# layout does not have. So <folder>/sysroot gets a copy of Debian's files in
# that layout, and <folder>/bin the compilers wrapped to change only their
# answers to a bare -v and to -print-file-name. Otherwise they compile
# exactly as Debian's do, with Debian's own headers and libraries.
#
# glibc: arm-linux-gnueabihf-gcc, g++ and cpp (g++-arm-linux-gnueabihf).
# musl:  Debian's arm-linux-musleabihf-gcc (musl-dev:armhf), which adds
#        musl's specs to the same compiler. It has no C++ library (libstdc++
#        is built for glibc), so its "g++" is that gcc driver, which compiles
#        C++ sources without linking one: zorvex includes C headers only and
#        links with the C driver. musl ships no kernel headers, so the
#        sysroot gets Debian's UAPI headers beside musl's, searched last.
set -eu

flavour=$1
folder=$(mkdir -p "$2" && cd "$2" && pwd)
sysroot=$folder/sysroot
debian=/usr/arm-linux-gnueabihf
rm -rf "${folder:?}/bin" "$sysroot"
mkdir -p "$folder/bin" "$sysroot/usr/include"

case $flavour in
glibc)
    prefix=arm-linux-gnueabihf
    # The whole of Debian's tree (about 42 MB): lib/ holds the loader, the
    # C library and gcc's run-time libraries, include/ the headers.
    cp -a "$debian/lib" "$sysroot/lib"
    cp -a "$debian/include/." "$sysroot/usr/include/"
    extra=
    ;;
musl)
    prefix=arm-linux-musleabihf
    musl_include=/usr/include/arm-linux-musleabihf
    musl_lib=/usr/lib/arm-linux-musleabihf
    if ! [ -x "/usr/bin/$prefix-gcc" ] || ! [ -e "$musl_lib/libc.so" ]; then
        echo "toolchain-shim: musl for armhf is missing: apt-get install musl-dev:armhf" >&2
        exit 1
    fi
    cp -a "$musl_include/." "$sysroot/usr/include/"
    for uapi in asm asm-generic drm linux misc mtd rdma scsi sound video xen; do
        # -n: where musl has a header of the same name, musl's stays.
        if [ -d "$debian/include/$uapi" ]; then
            cp -an "$debian/include/$uapi" "$sysroot/usr/include/"
        fi
    done
    mkdir -p "$sysroot/usr/lib" "$sysroot/lib"
    cp -a "$musl_lib/." "$sysroot/usr/lib/"
    # musl's libc.so is its loader too.
    ln -s ../usr/lib/libc.so "$sysroot/lib/ld-musl-armhf.so.1"
    extra="-idirafter $sysroot/usr/include"
    ;;
*)
    echo "usage: toolchain-shim.sh glibc|musl <folder>" >&2
    exit 2
    ;;
esac

# The wrapped compilers. -print-file-name answers from the sysroot alone:
# asked for libstdc++.a, Debian's compiler names gcc's own folder, which
# Buildroot would then copy whole (91 MB) into staging.
# By absolute path: Buildroot's own wrappers, first on its PATH, have the
# same names.
real_compiler() {
    case $flavour:$1 in
    glibc:*) echo "/usr/bin/$prefix-$1" ;;
    musl:cpp) echo "env REALGCC=/usr/bin/arm-linux-gnueabihf-cpp /usr/bin/$prefix-gcc" ;;
    musl:*) echo "env REALGCC=/usr/bin/arm-linux-gnueabihf-gcc /usr/bin/$prefix-gcc" ;;
    esac
}

for tool in gcc g++ cpp; do
    real=$(real_compiler "$tool")
    cat >"$folder/bin/$prefix-$tool" <<EOF
#!/bin/sh
# Written by tests/buildroot/toolchain-shim.sh: $real for Buildroot's checks.
if [ "\$*" = -v ]; then
    answer=\$($real -v 2>&1) && status=0 || status=\$?
    printf '%s\n' "\$answer" | sed 's| --with-sysroot=/ | --with-sysroot=$sysroot |' >&2
    exit \$status
fi
for arg in "\$@"; do
    case \$arg in
    -print-file-name=*)
        name=\${arg#-print-file-name=}
        for dir in "$sysroot/lib" "$sysroot/usr/lib"; do
            [ -e "\$dir/\$name" ] && { echo "\$dir/\$name"; exit 0; }
        done
        echo "\$name"
        exit 0 ;;
    esac
done
exec $real "\$@" $extra
EOF
    chmod +x "$folder/bin/$prefix-$tool"
done

# The binary utilities as they are.
for tool in addr2line ar as c++filt elfedit gprof ld ld.bfd nm objcopy objdump ranlib readelf size strings strip; do
    if [ -x "/usr/bin/arm-linux-gnueabihf-$tool" ]; then
        ln -s "/usr/bin/arm-linux-gnueabihf-$tool" "$folder/bin/$prefix-$tool"
    fi
done

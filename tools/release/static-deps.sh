#!/bin/sh
# Builds the libraries the release stub carries inside itself, from Debian's
# source packages, into PREFIX (static archives and headers), once: a later
# run with the same package versions does nothing.
#
#   static-deps.sh PREFIX
#
# curl is built for HTTP and HTTPS over OpenSSL only (Debian's libcurl.a
# also wants LDAP, SSH, Kerberos, GnuTLS, nghttp2, idn2 and psl), with no
# compiled-in CA bundle: the program finds the running system's at run time.
# tinyxml2, jsoncpp and libzip have no static library in Debian. OpenSSL and
# zlib stay shared: every desktop has them and gets their security updates.
set -eu

PREFIX=$(realpath -m "$1")
SOURCES="curl tinyxml2 libjsoncpp libzip"
WORK="$PREFIX.work"
JOBS=${JOBS:-2}

versions=$(for s in $SOURCES; do apt-cache showsrc "$s" | sed -n 's/^Version: //p' | head -n1; done | tr '\n' ' ')
case "$versions" in *[0-9]*) ;; *)
    echo "static-deps: apt knows no source packages; run tools/install-deps.sh (it enables deb-src)" >&2
    exit 1 ;;
esac
# The prefix is rebuilt when a source package or this recipe changes.
built="$versions $(sha256sum "$0" | cut -c1-16)"
stamp="$PREFIX/versions"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$built" ]; then exit 0; fi

rm -rf "$PREFIX" "$WORK"
mkdir -p "$WORK" "$PREFIX"
echo "Building the release stub's static libraries from Debian's sources into $PREFIX"
# apt-get source unpacks with Debian's patches applied.
(cd "$WORK" && apt-get source -qq $SOURCES >apt-source.log 2>&1) ||
    { cat "$WORK/apt-source.log" >&2; exit 1; }

flags="-O2 -fPIC -ffunction-sections -fdata-sections -g"
cmake_static() {
    src=$(find "$WORK" -maxdepth 1 -type d -name "$1-*" | head -n1)
    shift
    cmake -S "$src" -B "$src/_build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DBUILD_TESTING=OFF "$@" >"$src.log" 2>&1 &&
        cmake --build "$src/_build" -j"$JOBS" >>"$src.log" 2>&1 &&
        cmake --install "$src/_build" >>"$src.log" 2>&1 ||
        { tail -n 30 "$src.log" >&2; exit 1; }
}

cmake_static curl -DBUILD_CURL_EXE=OFF -DHTTP_ONLY=ON -DCURL_USE_OPENSSL=ON \
    -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF \
    -DCURL_USE_GSSAPI=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBPSL=OFF \
    -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DENABLE_ARES=OFF -DENABLE_THREADED_RESOLVER=ON \
    -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none -DCURL_DISABLE_NTLM=ON -DENABLE_MANUAL=OFF \
    -DPICKY_COMPILER=OFF
cmake_static tinyxml2 -Dtinyxml2_BUILD_TESTING=OFF
cmake_static libjsoncpp -DJSONCPP_WITH_TESTS=OFF -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF \
    -DBUILD_STATIC_LIBS=ON -DBUILD_OBJECT_LIBS=OFF -DJSONCPP_WITH_CMAKE_PACKAGE=OFF
# arc4random would need glibc 2.36; libzip reads /dev/urandom without it.
cmake_static libzip -DHAVE_ARC4RANDOM=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_COMMONCRYPTO=OFF \
    -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF

rm -rf "$WORK"
echo "$built" >"$stamp"

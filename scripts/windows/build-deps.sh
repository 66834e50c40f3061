#!/usr/bin/env bash
# Builds the libraries the Windows programs link, with mingw-w64, once per version.
# Builds the libraries that the Windows programs link, from Debian's source
# packages, with mingw-w64, into a prefix kept outside the work tree and named
# by the packages' versions and this script, so that it is built once.
# Prints the prefix on its last line.
set -euo pipefail

repo="$(cd "$(dirname "$0")/../.." && pwd)"
toolchain="$repo/cmake/mingw-w64-x86_64.cmake"
cache="${WARDMERE_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/wardmere/windows-deps}"
jobs="${JOBS:-$(nproc)}"
packages=(sqlite3 yaml-cpp re2 botan fmtlib prometheus-cpp brotli googletest libpng1.6)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# The source packages of the archive already configured for binaries.
enable_sources() {
  if apt-cache showsrc sqlite3 2>/dev/null | grep -q '^Version:'; then return; fi
  local list=/etc/apt/sources.list.d/wardmere-deb-src.sources
  echo "enabling Debian's source packages in $list" >&2
  sed -n '/^Types:/,$p' /etc/apt/sources.list.d/debian.sources | sed 's/^Types: .*/Types: deb-src/' |
    as_root tee "$list" >/dev/null
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
}

enable_sources
versions=""
for package in "${packages[@]}"; do
  version="$(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -V | tail -1)"
  versions+="$package=$version "
done
compiler="$(x86_64-w64-mingw32-g++-posix -dumpfullversion)"
key="$(printf '%s\n' "$versions" "$compiler" "$(cat "$0" "$toolchain")" | sha256sum | cut -c1-16)"
prefix="$cache/$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work="$cache/work-$key"
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/lib/pkgconfig" "$prefix/include"
cd "$work"
for package in "${packages[@]}"; do
  apt-get source -qq "$package" >/dev/null 2>&1
done
source_of() { find "$work" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | head -1; }

cmake_build() { # folder, options...
  local folder="$1"
  shift
  cmake -S "$folder" -B "$folder/build-windows" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DWARDMERE_WINDOWS_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" >/dev/null
  cmake --build "$folder/build-windows" -j "$jobs" >/dev/null
  cmake --install "$folder/build-windows" >/dev/null
}

pc() { # name, version, libs, [requires]
  cat >"$prefix/lib/pkgconfig/$1.pc" <<PC
prefix=$prefix
includedir=\${prefix}/include
libdir=\${prefix}/lib
Name: $1
Description: $1 for Windows (built from Debian's sources)
Version: $2
Requires: ${4:-}
Cflags: -I\${includedir}
Libs: -L\${libdir} $3
PC
}

echo "building fmt" >&2
cmake_build "$(source_of fmtlib)" -DFMT_TEST=OFF -DFMT_DOC=OFF
echo "building yaml-cpp" >&2
cmake_build "$(source_of yaml-cpp)" -DYAML_CPP_BUILD_TESTS=OFF -DYAML_CPP_BUILD_TOOLS=OFF \
  -DYAML_CPP_BUILD_CONTRIB=OFF -DYAML_BUILD_SHARED_LIBS=OFF
echo "building re2" >&2
# Debian's source leaves out the generated tables; they are made from unicode-data.
(cd "$(source_of re2)" && make -s REBUILD_TABLES=1 re2/perl_groups.cc re2/unicode_casefold.cc re2/unicode_groups.cc)
cmake_build "$(source_of re2)" -DRE2_BUILD_TESTING=OFF
pc re2 20220601 "-lre2"
echo "building brotli" >&2
cmake_build "$(source_of brotli)" -DBROTLI_DISABLE_TESTS=ON
# Only the static archives are linked; their pkg-config files name the shared ones.
for part in common enc dec; do cp "$prefix/lib/libbrotli$part-static.a" "$prefix/lib/libbrotli$part.a"; done
rm -f "$prefix"/lib/*.dll.a "$prefix"/bin/*.dll
pc libbrotlicommon 1.0.9 "-lbrotlicommon"
pc libbrotlienc 1.0.9 "-lbrotlienc" libbrotlicommon
pc libbrotlidec 1.0.9 "-lbrotlidec" libbrotlicommon
echo "building prometheus-cpp" >&2
cmake_build "$(source_of prometheus-cpp)" -DENABLE_PULL=OFF -DENABLE_PUSH=OFF -DENABLE_COMPRESSION=OFF \
  -DENABLE_TESTING=OFF -DUSE_THIRDPARTY_LIBRARIES=OFF -DGENERATE_PKGCONFIG=OFF
pc prometheus-cpp-core 1.0.1 "-lprometheus-cpp-core"
echo "building googletest" >&2
cmake_build "$(source_of googletest)" -Dgtest_force_shared_crt=OFF

echo "building sqlite3" >&2
sqlite="$(source_of sqlite3)"
(cd "$sqlite" && mkdir -p amalgamation && cd amalgamation && ../configure -q >/dev/null && make -s sqlite3.c >/dev/null)
x86_64-w64-mingw32-gcc-posix -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_FTS5 -c "$sqlite/amalgamation/sqlite3.c" \
  -o "$work/sqlite3.o"
x86_64-w64-mingw32-ar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite3.o"
cp "$sqlite/amalgamation/sqlite3.h" "$sqlite/amalgamation/sqlite3ext.h" "$prefix/include/"
pc sqlite3 3.40.1 "-lsqlite3"

echo "building botan" >&2
botan="$(source_of botan)"
(cd "$botan" && python3 configure.py --os=mingw --cpu=x86_64 --cc=gcc \
  --cc-bin=x86_64-w64-mingw32-g++-posix --ar-command=x86_64-w64-mingw32-ar --disable-shared-library \
  --minimized-build --enable-modules=bcrypt,sha2_32,sha2_64,hmac,hex,system_rng,win32_stats \
  --without-documentation --prefix="$prefix" >/dev/null &&
  make -s -j "$jobs" libs >/dev/null && make -s install >/dev/null 2>&1 || true)
test -f "$prefix/lib/libbotan-2.a"
pc botan-2 2.19.3 "-lbotan-2 -ladvapi32 -luser32" && sed -i 's|^Cflags: .*|Cflags: -I${includedir}/botan-2|' \
  "$prefix/lib/pkgconfig/botan-2.pc"

# zlib comes as a Debian package for mingw-w64; only its static archive is
# copied, so that nothing links its DLL.
cp /usr/x86_64-w64-mingw32/lib/libz.a "$prefix/lib/"
cp /usr/x86_64-w64-mingw32/include/zlib.h /usr/x86_64-w64-mingw32/include/zconf.h "$prefix/include/"
pc zlib 1.2.13 "-lz"

echo "building libpng" >&2
cmake_build "$(source_of libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
pc libpng 1.6.39 "-lpng16" zlib
sed -i 's|^Cflags: .*|Cflags: -I${includedir}/libpng16|' "$prefix/lib/pkgconfig/libpng.pc"

# Boost: Debian's headers are portable; Boost.JSON, the one compiled part the
# programs use, is built from them, and a CMake package file makes both known.
echo "building Boost.JSON" >&2
boost_version="$(sed -n 's/^#define BOOST_LIB_VERSION "\(.*\)"/\1/p' /usr/include/boost/version.hpp | tr _ .).0"
ln -s /usr/include/boost "$prefix/include/boost"
printf '#include <boost/json/src.hpp>\n' >"$work/boost_json.cpp"
x86_64-w64-mingw32-g++-posix -std=c++17 -O2 -I"$prefix/include" -c "$work/boost_json.cpp" -o "$work/boost_json.o"
x86_64-w64-mingw32-ar rcs "$prefix/lib/libboost_json.a" "$work/boost_json.o"
mkdir -p "$prefix/lib/cmake/Boost-$boost_version"
cat >"$prefix/lib/cmake/Boost-$boost_version/BoostConfig.cmake" <<CONFIG
# Boost for the Windows build: the headers, and Boost.JSON compiled.
if(NOT TARGET Boost::headers)
  add_library(Boost::headers INTERFACE IMPORTED)
  set_target_properties(Boost::headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "$prefix/include"
    INTERFACE_COMPILE_DEFINITIONS "_WIN32_WINNT=0x0A00")
  add_library(Boost::boost INTERFACE IMPORTED)
  set_target_properties(Boost::boost PROPERTIES INTERFACE_LINK_LIBRARIES Boost::headers)
  add_library(Boost::json STATIC IMPORTED)
  set_target_properties(Boost::json PROPERTIES IMPORTED_LOCATION "$prefix/lib/libboost_json.a"
    INTERFACE_LINK_LIBRARIES "Boost::headers")
endif()
set(Boost_FOUND TRUE)
set(Boost_json_FOUND TRUE)
set(Boost_VERSION $boost_version)
CONFIG
cat >"$prefix/lib/cmake/Boost-$boost_version/BoostConfigVersion.cmake" <<CONFIG
set(PACKAGE_VERSION $boost_version)
if(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)
  set(PACKAGE_VERSION_COMPATIBLE FALSE)
else()
  set(PACKAGE_VERSION_COMPATIBLE TRUE)
endif()
CONFIG

rm -rf "$work"
touch "$prefix/.complete"
echo "$prefix"

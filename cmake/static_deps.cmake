# The release build links curl, tinyxml2, jsoncpp and libzip from the
# static prefix tools/release/static-deps.sh builds from Debian's sources,
# under the names the pkg-config targets have in the ordinary build, so
# that nothing else in the tree tells the two apart.
find_package(ZLIB REQUIRED)

function(stub_static_library name archive)
  if(NOT EXISTS ${STUB_STATIC_DEPS}/lib/${archive})
    message(FATAL_ERROR "${STUB_STATIC_DEPS}/lib/${archive} is missing; run tools/release/static-deps.sh")
  endif()
  add_library(PkgConfig::${name} INTERFACE IMPORTED)
  target_include_directories(PkgConfig::${name} INTERFACE ${STUB_STATIC_DEPS}/include)
  target_link_libraries(PkgConfig::${name} INTERFACE ${STUB_STATIC_DEPS}/lib/${archive} ${ARGN})
endfunction()

stub_static_library(CURL libcurl.a OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB Threads::Threads)
target_compile_definitions(PkgConfig::CURL INTERFACE CURL_STATICLIB)
stub_static_library(TINYXML2 libtinyxml2.a)
stub_static_library(JSONCPP libjsoncpp.a)
stub_static_library(ZIP libzip.a ZLIB::ZLIB)

# Unused sections go, and only libraries something is taken from stay
# needed: GTK's pkg-config names more than the stub calls.
add_compile_options(-ffunction-sections -fdata-sections)
add_link_options(LINKER:--gc-sections LINKER:--as-needed)

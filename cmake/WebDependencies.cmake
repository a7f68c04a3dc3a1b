# The web build's libraries. scripts/web builds SDL2, SDL2_mixer, Bullet, Recast/Detour and SQLite
# from Debian's source packages with emscripten and installs them into DS_WEB_PREFIX, next to links
# to the header-only libraries (glm, nlohmann-json, fmt, spdlog, CLI11, stb). The targets below
# carry the names the native build's find_package calls give, so the rest of the build is the same.
set(DS_WEB_PREFIX "" CACHE PATH "The web libraries' prefix (scripts/web fills it)")
if(NOT DS_WEB_PREFIX OR NOT EXISTS "${DS_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "DS_WEB_PREFIX=\"${DS_WEB_PREFIX}\" holds no web libraries: build through scripts/web")
endif()
if(DS_BUILD_TESTS OR DS_BUILD_BENCH)
  message(FATAL_ERROR "the web build has no unit tests or benchmarks: configure with -DDS_BUILD_TESTS=OFF -DDS_BUILD_BENCH=OFF")
endif()
set(DS_WEB_INC ${DS_WEB_PREFIX}/include)
set(DS_WEB_LIB ${DS_WEB_PREFIX}/lib)

function(ds_web_target name)
  cmake_parse_arguments(A "" "" "INCLUDES;LIBS;DEFS;DEPS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(l IN LISTS A_LIBS)
    if(NOT EXISTS ${DS_WEB_LIB}/lib${l}.a)
      message(FATAL_ERROR "${DS_WEB_LIB}/lib${l}.a is missing: run scripts/web --libs again")
    endif()
    list(APPEND libs ${DS_WEB_LIB}/lib${l}.a)
  endforeach()
  set_target_properties(${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${A_INCLUDES}"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${A_INCLUDES}"
    INTERFACE_LINK_LIBRARIES "${libs};${A_DEPS}"
    INTERFACE_COMPILE_DEFINITIONS "${A_DEFS}")
endfunction()

ds_web_target(glm::glm INCLUDES ${DS_WEB_INC})
ds_web_target(nlohmann_json::nlohmann_json INCLUDES ${DS_WEB_INC})
ds_web_target(CLI11::CLI11 INCLUDES ${DS_WEB_INC})
ds_web_target(fmt::fmt INCLUDES ${DS_WEB_INC} DEFS FMT_HEADER_ONLY)
ds_web_target(spdlog::spdlog INCLUDES ${DS_WEB_INC} DEFS SPDLOG_FMT_EXTERNAL DEPS fmt::fmt)
ds_web_target(SQLite::SQLite3 INCLUDES ${DS_WEB_INC} LIBS sqlite3)
ds_web_target(Threads::Threads)
ds_web_target(SDL2::SDL2 INCLUDES ${DS_WEB_INC}/SDL2 ${DS_WEB_INC} LIBS SDL2)
ds_web_target(SDL2_mixer::SDL2_mixer INCLUDES ${DS_WEB_INC}/SDL2 LIBS SDL2_mixer DEPS SDL2::SDL2)
ds_web_target(PkgConfig::EPOXY)  # GLES 3.0 comes from emscripten's own headers
ds_web_target(PkgConfig::STB INCLUDES ${DS_WEB_INC}/stb)  # its implementation: platform/web/stb_impl.cpp
ds_web_target(ds_bullet INCLUDES ${DS_WEB_INC}/bullet LIBS BulletDynamics BulletCollision LinearMath)
ds_web_target(ds_recast INCLUDES ${DS_WEB_INC}/recastnavigation
  LIBS DetourTileCache DetourCrowd Detour Recast DebugUtils)

# glTF models: tinygltf's header (its code in platform/render/detail/gltf_impl.cpp) and
# meshoptimizer, built from its Debian source like the others.
set(TINYGLTF_INCLUDE_DIR ${DS_WEB_INC})
ds_web_target(meshoptimizer::meshoptimizer INCLUDES ${DS_WEB_INC} LIBS meshoptimizer)

find_program(MSGFMT_EXECUTABLE msgfmt REQUIRED)
find_program(SOX_EXECUTABLE sox)
find_program(DS_NODE_EXECUTABLE node REQUIRED)

# What emscripten's libc++ lacks of C++20 (coroutines outside experimental/, bit_cast, float
# from_chars): one header, included first in every file of the web build.
# The coroutine names come from std::experimental on purpose; clang 14 says so on each use.
add_compile_options(-include ${PROJECT_SOURCE_DIR}/src/platform/web/compat/compat.hpp -fexceptions
                    -Wno-deprecated-experimental-coroutine)
include_directories(BEFORE SYSTEM ${PROJECT_SOURCE_DIR}/src/platform/web/compat)
add_link_options(-fexceptions)

# CMake knows no whole-archive link for Emscripten; wasm-ld takes the GNU flags.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)

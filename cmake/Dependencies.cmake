# Every third-party library comes from Debian's packages (scripts/bootstrap installs them).
if(EMSCRIPTEN)
  # The web build: scripts/web built the libraries from Debian's sources into DS_WEB_PREFIX.
  include(${CMAKE_CURRENT_LIST_DIR}/WebDependencies.cmake)
  return()
endif()
find_package(PkgConfig REQUIRED)
find_package(glm CONFIG REQUIRED)
find_package(nlohmann_json CONFIG REQUIRED)
find_package(fmt CONFIG REQUIRED)
find_package(spdlog CONFIG REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(Threads REQUIRED)

if(DS_BUILD_TESTS)
  find_package(GTest CONFIG REQUIRED)
endif()
if(DS_BUILD_BENCH)
  find_package(benchmark CONFIG REQUIRED)
endif()

find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_mixer CONFIG REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)

# Bullet's own CONFIG file is broken on Debian: use CMake's FindBullet module.
find_package(Bullet REQUIRED MODULE)
add_library(ds_bullet INTERFACE)
target_include_directories(ds_bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(ds_bullet INTERFACE ${BULLET_LIBRARIES})

# Recast/Detour ship neither a CMake config nor a .pc file.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
add_library(ds_recast INTERFACE)
target_include_directories(ds_recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
foreach(lib Recast Detour DetourCrowd DetourTileCache DebugUtils)
  find_library(RECAST_${lib}_LIBRARY ${lib} REQUIRED)
  target_link_libraries(ds_recast INTERFACE ${RECAST_${lib}_LIBRARY})
endforeach()

find_program(MSGFMT_EXECUTABLE msgfmt REQUIRED)
find_program(SOX_EXECUTABLE sox)

# glTF models: tinygltf's single header (its code compiled in platform/render/detail/gltf_impl.cpp,
# without image decoding or file access) and meshoptimizer for triangle order and far detail.
find_path(TINYGLTF_INCLUDE_DIR tiny_gltf.h REQUIRED)
if(EMSCRIPTEN)
  find_package(meshoptimizer CONFIG QUIET)
else()
  find_package(meshoptimizer CONFIG REQUIRED)
endif()

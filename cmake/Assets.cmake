# Game data built from sources under assets/, and the build settings of the platform services.
#
# Everything built lands in ${CMAKE_BINARY_DIR}/assets (DS_BUILT_ASSET_DIR):
#   locale/<code>.mo   assets/locale/<code>.po and assets/locale/*/<code>.po, joined, `msgfmt --check`
#   audio/<name>.wav   synthesised by tools/make_sounds.sh with sox (silent clips when sox is missing)
#   models/<name>.glb  the game's meshes, written by tools/modelgen from a fixed seed
#   ads.json           the advert fill settings, copied from assets/ads.json
# ds_platform depends on the target ds_assets, so building anything that links it builds the data
# too, and the code finds the folder through a compile definition (platform/services/asset_paths.cpp).

set(DS_BUILT_ASSET_DIR ${CMAKE_BINARY_DIR}/assets)
set(DS_SOURCE_ASSET_DIR ${PROJECT_SOURCE_DIR}/assets)

# --- translations --------------------------------------------------------------------------------
# Each language is assets/locale/<code>.po (with the catalogue's header) plus any number of
# assets/locale/<area>/<code>.po files, one folder per part of the game, so that two changes to
# different parts never edit the same file. msgcat joins them and msgfmt checks the result; a
# term given twice across the files stops the build.
file(GLOB DS_PO_FILES CONFIGURE_DEPENDS ${DS_SOURCE_ASSET_DIR}/locale/*.po)
file(GLOB DS_PO_AREA_FILES CONFIGURE_DEPENDS ${DS_SOURCE_ASSET_DIR}/locale/*/*.po)
set(DS_MO_FILES)
foreach(po IN LISTS DS_PO_FILES)
  get_filename_component(lang ${po} NAME_WE)
  set(parts ${po})
  foreach(area_po IN LISTS DS_PO_AREA_FILES)
    get_filename_component(area_lang ${area_po} NAME_WE)
    if(area_lang STREQUAL lang)
      list(APPEND parts ${area_po})
    endif()
  endforeach()
  list(SORT parts)
  set(joined ${CMAKE_BINARY_DIR}/locale-src/${lang}.po)
  set(mo ${DS_BUILT_ASSET_DIR}/locale/${lang}.mo)
  # A bad .po stops the build here, with msgfmt's message naming the file and line.
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DS_BUILT_ASSET_DIR}/locale ${CMAKE_BINARY_DIR}/locale-src
    COMMAND bash ${PROJECT_SOURCE_DIR}/tools/join_po.sh ${joined} ${parts}
    COMMAND ${MSGFMT_EXECUTABLE} --check -o ${mo} ${joined}
    DEPENDS ${parts} ${PROJECT_SOURCE_DIR}/tools/join_po.sh
    COMMENT "Compiling translations ${lang}"
    VERBATIM)
  list(APPEND DS_MO_FILES ${mo})
endforeach()

# --- sound clips ---------------------------------------------------------------------------------
set(DS_CLIP_NAMES button footstep horn coins siren engine_loop alarm celebration win_jingle fail_jingle
    music_menu music_warden music_family)
set(DS_CLIP_FILES)
foreach(name IN LISTS DS_CLIP_NAMES)
  list(APPEND DS_CLIP_FILES ${DS_BUILT_ASSET_DIR}/audio/${name}.wav)
endforeach()
if(SOX_EXECUTABLE)
  set(DS_SOX_ARG ${SOX_EXECUTABLE})
else()
  message(STATUS "sox not found: the sound clips are built silent")
  set(DS_SOX_ARG "")
endif()
add_custom_command(OUTPUT ${DS_CLIP_FILES}
  COMMAND bash ${PROJECT_SOURCE_DIR}/tools/make_sounds.sh ${DS_BUILT_ASSET_DIR}/audio "${DS_SOX_ARG}"
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/make_sounds.sh
  COMMENT "Making sound clips"
  VERBATIM)

# --- models --------------------------------------------------------------------------------------
# Made by our own generator; the seed fixes every random choice, so a build writes the same bytes.
set(DS_MODEL_SEED 24 CACHE STRING "Seed of the model generator")
set(DS_MODEL_NAMES people vehicles street trees)
set(DS_MODEL_FILES ${DS_BUILT_ASSET_DIR}/models/fitted_boxes.glb ${DS_BUILT_ASSET_DIR}/models/fitted_parts.glb)
foreach(name IN LISTS DS_MODEL_NAMES)
  list(APPEND DS_MODEL_FILES ${DS_BUILT_ASSET_DIR}/models/${name}.glb)
endforeach()
# Architecture, furniture and props made to the sizes the prefabs give them, one "kind:x,y,z" a line.
set(DS_FITTED_LIST ${PROJECT_SOURCE_DIR}/tools/modelgen/fitted.txt)
if(CMAKE_CROSSCOMPILING)
  # The target's executables cannot run here: build the generator for this machine on the side.
  include(ExternalProject)
  ExternalProject_Add(ds_modelgen_host
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools/modelgen
    BINARY_DIR ${CMAKE_BINARY_DIR}/modelgen-host
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${CMAKE_BINARY_DIR}/modelgen-host/ds_modelgen)
  set(DS_MODELGEN_COMMAND ${CMAKE_BINARY_DIR}/modelgen-host/ds_modelgen)
  # The file as well as the target: a rebuilt generator makes the models again.
  set(DS_MODELGEN_DEPENDS ds_modelgen_host ${CMAKE_BINARY_DIR}/modelgen-host/ds_modelgen)
else()
  set(DS_MODELGEN_COMMAND ds_modelgen)
  set(DS_MODELGEN_DEPENDS ds_modelgen)
endif()
add_custom_command(OUTPUT ${DS_MODEL_FILES}
  COMMAND ${DS_MODELGEN_COMMAND} ${DS_BUILT_ASSET_DIR}/models --seed ${DS_MODEL_SEED} --fitted ${DS_FITTED_LIST}
  DEPENDS ${DS_MODELGEN_DEPENDS} ${DS_FITTED_LIST}
  COMMENT "Making models"
  VERBATIM)

# --- advert fill settings ------------------------------------------------------------------------
add_custom_command(OUTPUT ${DS_BUILT_ASSET_DIR}/ads.json
  COMMAND ${CMAKE_COMMAND} -E copy ${DS_SOURCE_ASSET_DIR}/ads.json ${DS_BUILT_ASSET_DIR}/ads.json
  DEPENDS ${DS_SOURCE_ASSET_DIR}/ads.json
  VERBATIM)

# --- the font ------------------------------------------------------------------------------------
# DejaVu Sans from Debian's fonts-dejavu-core, copied into the game's data, so that the game (and
# the web build's data package) carries its font instead of reading the system's.
set(DS_FONT_SOURCE /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf CACHE FILEPATH "The game's font (TrueType)")
if(NOT EXISTS ${DS_FONT_SOURCE})
  message(FATAL_ERROR "${DS_FONT_SOURCE} is missing: scripts/bootstrap installs fonts-dejavu-core")
endif()
add_custom_command(OUTPUT ${DS_BUILT_ASSET_DIR}/fonts/DejaVuSans.ttf
  COMMAND ${CMAKE_COMMAND} -E copy ${DS_FONT_SOURCE} ${DS_BUILT_ASSET_DIR}/fonts/DejaVuSans.ttf
  DEPENDS ${DS_FONT_SOURCE}
  VERBATIM)

add_custom_target(ds_assets ALL DEPENDS ${DS_MO_FILES} ${DS_CLIP_FILES} ${DS_MODEL_FILES} ${DS_BUILT_ASSET_DIR}/ads.json
  ${DS_BUILT_ASSET_DIR}/fonts/DejaVuSans.ttf)
add_dependencies(ds_platform ds_assets)
# Source properties are seen only by targets of the folder that sets them: set them in ds_platform's.
get_target_property(DS_PLATFORM_DIR ds_platform SOURCE_DIR)

set_source_files_properties(${PROJECT_SOURCE_DIR}/src/platform/services/asset_paths.cpp
  DIRECTORY ${DS_PLATFORM_DIR}
  PROPERTIES COMPILE_DEFINITIONS
    "DS_BUILT_ASSET_DIR=\"${DS_BUILT_ASSET_DIR}\";DS_SOURCE_ASSET_DIR=\"${DS_SOURCE_ASSET_DIR}\"")

# --- build settings ------------------------------------------------------------------------------
# Advert units, network keys, the analytics property and the store addresses. The defaults are
# empty where the game's own configuration leaves them empty, and harmless placeholders elsewhere;
# a release build sets them on the command line (-DDS_AD_PRIMARY_BANNER_UNIT=...).
set(DS_AD_PRIMARY_BANNER_UNIT "" CACHE STRING "Primary ad network: banner unit")
set(DS_AD_PRIMARY_INTERSTITIAL_UNIT "" CACHE STRING "Primary ad network: interstitial unit")
set(DS_AD_PRIMARY_NATIVE_UNIT "" CACHE STRING "Primary ad network: native (panel) banner unit")
set(DS_AD_ALT_BANNER_UNIT "test-banner-unit" CACHE STRING "Alternative-store build: primary banner unit")
set(DS_AD_ALT_INTERSTITIAL_UNIT "test-interstitial-unit" CACHE STRING
    "Alternative-store build: primary interstitial unit")
set(DS_AD_VIDEO_GAME_ID "" CACHE STRING "Video ad network: game identifier")
set(DS_AD_SECOND_APP_KEY "" CACHE STRING "Second ad network: application key")
set(DS_AD_THIRD_SDK_KEY "" CACHE STRING "Third ad network: SDK key")
set(DS_ANALYTICS_PROPERTY_ID "" CACHE STRING "Analytics property identifier")
set(DS_ANALYTICS_ALT_PROPERTY_ID "" CACHE STRING "Alternative-store build: analytics property identifier")
set(DS_PACKAGE_ID "com.example.dayshift" CACHE STRING "The game's package identifier in the stores")
set(DS_STORE_DETAILS_ADDRESS "https://store.example.com/details?id=" CACHE STRING
    "Main store: the game's page, followed by the package identifier")
set(DS_ALT_STORE_ADDRESS "https://alt-store.example.com/apps/" CACHE STRING
    "Alternative store: the game's page, followed by the package identifier")
set(DS_MORE_GAMES_ADDRESS "https://store.example.com/developer/dayshift" CACHE STRING
    "The maker's developer page in the main store")
set(DS_PRIVACY_ADDRESS "https://example.com/dayshift/privacy" CACHE STRING "The privacy policy page")

set(DS_BUILD_SETTING_DEFS)
foreach(var DS_AD_PRIMARY_BANNER_UNIT DS_AD_PRIMARY_INTERSTITIAL_UNIT DS_AD_PRIMARY_NATIVE_UNIT
            DS_AD_ALT_BANNER_UNIT DS_AD_ALT_INTERSTITIAL_UNIT DS_AD_VIDEO_GAME_ID DS_AD_SECOND_APP_KEY
            DS_AD_THIRD_SDK_KEY DS_ANALYTICS_PROPERTY_ID DS_ANALYTICS_ALT_PROPERTY_ID DS_PACKAGE_ID
            DS_STORE_DETAILS_ADDRESS DS_ALT_STORE_ADDRESS DS_MORE_GAMES_ADDRESS DS_PRIVACY_ADDRESS)
  list(APPEND DS_BUILD_SETTING_DEFS "${var}=\"${${var}}\"")
endforeach()
# Only this one file sees them, so changing a setting rebuilds one file.
set_source_files_properties(${PROJECT_SOURCE_DIR}/src/platform/services/build_settings.cpp
  DIRECTORY ${DS_PLATFORM_DIR}
  PROPERTIES COMPILE_DEFINITIONS "${DS_BUILD_SETTING_DEFS}")

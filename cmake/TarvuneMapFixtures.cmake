# Map fixtures made by the map fixture writer (tools/mapwriter) at build time, under Debian's own
# interpreter. A fixture is rebuilt when the writer's sources change (its outputs are cached in
# the build folder by that dependency).
#
#   TARVUNE_OSM_INPUT   the folder of python-osmnx-doc's OpenStreetMap extracts, unpacked from
#                       the package into the build folder when dpkg left documentation out
#   TARVUNE_HAVE_OSM    1 when the extracts are there
#   tarvune_map_fixture(<out dir> SOURCE <source> PROFILE <byte|bit> FILE <header name>
#                       OUTPUT <var> [REGION])  adds the command; <var> receives the header's
#                       path; REGION: the regions are written for a world map written alone
#   tarvune_map_fixture(<out dir> WORLD PROFILE <byte|bit> FILE <header name> OUTPUT <var>)
#                       the world map alone (what the engine embeds)

set(TARVUNE_PYTHON3 /usr/bin/python3)
set(MAPWRITER_DIR ${CMAKE_SOURCE_DIR}/tools/mapwriter)
set(MAPWRITER_SOURCES
  ${MAPWRITER_DIR}/mapwriter/__init__.py
  ${MAPWRITER_DIR}/mapwriter/__main__.py
  ${MAPWRITER_DIR}/mapwriter/basevalues.py
  ${MAPWRITER_DIR}/mapwriter/bits.py
  ${MAPWRITER_DIR}/mapwriter/container.py
  ${MAPWRITER_DIR}/mapwriter/decoders.py
  ${MAPWRITER_DIR}/mapwriter/links.py
  ${MAPWRITER_DIR}/mapwriter/nodes.py
  ${MAPWRITER_DIR}/mapwriter/roads.py
  ${MAPWRITER_DIR}/mapwriter/sections.py
  ${MAPWRITER_DIR}/mapwriter/sources.py
  ${MAPWRITER_DIR}/mapwriter/strings.py
  ${MAPWRITER_DIR}/mapwriter/tileids.py
  ${MAPWRITER_DIR}/mapwriter/tiles.py
  ${MAPWRITER_DIR}/mapwriter/worldmap.py
)

set(TARVUNE_OSM_INPUT /usr/share/doc/python-osmnx-doc/examples/tests/input_data)
if(NOT EXISTS ${TARVUNE_OSM_INPUT}/West-Oakland.osm.bz2)
  file(GLOB osmnx_debs /var/cache/apt/archives/python-osmnx-doc_*.deb)
  if(osmnx_debs)
    list(GET osmnx_debs 0 osmnx_deb)
    execute_process(COMMAND dpkg -x ${osmnx_deb} ${CMAKE_BINARY_DIR}/osmnx-doc)
    set(TARVUNE_OSM_INPUT
        ${CMAKE_BINARY_DIR}/osmnx-doc/usr/share/doc/python-osmnx-doc/examples/tests/input_data)
  endif()
endif()
set(TARVUNE_OSM_OAKLAND ${TARVUNE_OSM_INPUT}/West-Oakland.osm.bz2)
set(TARVUNE_OSM_MUNICH "${TARVUNE_OSM_INPUT}/planet_10.068,48.135_10.071,48.137.osm")
set(TARVUNE_HAVE_OSM 0)
if(EXISTS ${TARVUNE_OSM_OAKLAND} AND EXISTS ${TARVUNE_OSM_MUNICH})
  set(TARVUNE_HAVE_OSM 1)
endif()

function(tarvune_map_fixture dir)
  cmake_parse_arguments(M "WORLD;REGION" "SOURCE;PROFILE;FILE;OUTPUT" "" ${ARGN})
  get_filename_component(name ${dir} NAME)
  if(M_WORLD)
    set(what --world)
  else()
    set(what --source "${M_SOURCE}")
  endif()
  if(M_REGION)
    list(APPEND what --region)
  endif()
  add_custom_command(
    OUTPUT ${dir}/${M_FILE}
    COMMAND ${TARVUNE_PYTHON3} -B -m mapwriter ${what} --profile ${M_PROFILE}
            --out ${dir}
    WORKING_DIRECTORY ${MAPWRITER_DIR}
    DEPENDS ${MAPWRITER_SOURCES}
    COMMENT "mapwriter: ${name}"
    VERBATIM)
  set(${M_OUTPUT} ${dir}/${M_FILE} PARENT_SCOPE)
endfunction()

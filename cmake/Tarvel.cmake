# tarvel_folder_library(<name> [EXCLUDE <relative path>...] LIBS <libs...>)
# One static library of every source below the current folder, less the
# files and sub-folders named under EXCLUDE (they build targets of their own).
function(tarvel_folder_library name)
    cmake_parse_arguments(ARG "" "" "EXCLUDE;LIBS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(entry IN LISTS ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${entry}(/|$)")
    endforeach()
    if(NOT sources)
        # a folder without sources yet still gives a library others can link
        set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    endif()
    add_library(${name} STATIC ${sources})
    tarvel_rescan_for_moc(${name} "${sources}")
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    tarvel_precompiled_headers(${name})
endfunction()

# Every target shares one set of precompiled Qt headers. They speed up a
# clean build; without them (TARVEL_PCH=OFF) ccache can share its cache
# between several checkouts, and a missing include shows at once.
function(tarvel_precompiled_headers target)
    if(TARVEL_PCH)
        target_precompile_headers(${target} REUSE_FROM tarvel_pch)
    endif()
endfunction()

# Makes moc scan a target again when its file list changed since the last
# configure: the scan's own dependencies miss a header added to a globbed folder.
function(tarvel_rescan_for_moc target sources)
    string(SHA1 digest "${sources}")
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.sha1)
    if(EXISTS ${stamp})
        file(READ ${stamp} previous)
    endif()
    if(NOT "${previous}" STREQUAL "${digest}")
        file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
        file(WRITE ${stamp} "${digest}")
    endif()
endfunction()

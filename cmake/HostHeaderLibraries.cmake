# JSON for Modern C++ and CLI11 are header-only: a cross build takes Debian's
# copies, but only those two folders, since the build machine's other headers
# in /usr/include belong to its own C library.
set(ZELMORA_HOST_INCLUDE /usr/include CACHE PATH "Where the header-only libraries are installed")
set(hostHeaders ${CMAKE_BINARY_DIR}/host-headers)
foreach(folder nlohmann CLI)
    if(NOT EXISTS ${ZELMORA_HOST_INCLUDE}/${folder})
        message(FATAL_ERROR "${ZELMORA_HOST_INCLUDE}/${folder} is missing: run scripts/deps.sh")
    endif()
    file(COPY ${ZELMORA_HOST_INCLUDE}/${folder} DESTINATION ${hostHeaders})
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${hostHeaders})
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${hostHeaders})

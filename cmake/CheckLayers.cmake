# Includes point down only: platform/ includes nothing from the floors above it, and the shared
# code and the libraries include nothing from the program or the command-line tool.
#
#   cmake -DSOURCE_DIR=<top of the tree> -P cmake/CheckLayers.cmake
#
# Run at configure time and as the LayersTest test; prints each include that climbs and fails.
if(NOT SOURCE_DIR)
    message(FATAL_ERROR "CheckLayers.cmake: pass -DSOURCE_DIR=<top of the tree>")
endif()

# Each floor, and the top folders its files may not include from.
set(floors platform shared tagtools dbloader setup)
set(forbidden_platform shared app cli tagtools dbloader setup)
set(forbidden_shared app cli)
set(forbidden_tagtools app cli)
set(forbidden_dbloader app cli)
set(forbidden_setup app cli)

set(climbing "")
foreach(floor IN LISTS floors)
    string(JOIN "|" above ${forbidden_${floor}})
    file(GLOB_RECURSE files LIST_DIRECTORIES false "${SOURCE_DIR}/${floor}/*.h" "${SOURCE_DIR}/${floor}/*.cpp")
    foreach(file IN LISTS files)
        file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${above})/")
        foreach(line IN LISTS includes)
            file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
            string(STRIP "${line}" line)
            list(APPEND climbing "${name}: ${line}")
        endforeach()
        # A relative path that leaves the file's own top folder climbs as well.
        file(STRINGS "${file}" relative REGEX "^[ \t]*#[ \t]*include[ \t]*\"(\\.\\./)+")
        foreach(line IN LISTS relative)
            file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
            string(STRIP "${line}" line)
            list(APPEND climbing "${name}: ${line} (name the folder from the top instead)")
        endforeach()
    endforeach()
endforeach()

if(climbing)
    list(JOIN climbing "\n  " text)
    message(FATAL_ERROR "Includes that climb to a higher layer (see ARCHITECTURE, Layers):\n  ${text}")
endif()

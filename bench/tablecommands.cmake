pricella_add_bench(TableCommandsBench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TableCommandsBench.cpp
    LIBS tablecommands_core)

pricella_add_bench(PrintBench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PrintBench.cpp LIBS printing_core)
target_compile_definitions(PrintBench PRIVATE FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/data/fixtures")
pricella_add_bench(PrintHistoryBench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PrintHistoryBench.cpp LIBS printhistory_core)

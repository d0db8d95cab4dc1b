pricella_add_bench(SortBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/SortBench.cpp LIBS search_core)

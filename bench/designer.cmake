pricella_add_bench(DesignerBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/DesignerBench.cpp LIBS designer_ui word_window programdir_core)
target_compile_definitions(DesignerBench PRIVATE FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/data/fixtures")

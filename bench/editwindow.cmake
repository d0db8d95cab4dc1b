pricella_add_bench(EditWindowBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/EditWindowBench.cpp
    LIBS docx_edit_ui docx_view docx_core Qt6::Test)
target_compile_definitions(EditWindowBench PRIVATE FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/data/fixtures")

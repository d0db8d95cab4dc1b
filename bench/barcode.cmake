pricella_add_bench(BarcodeBench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/BarcodeBench.cpp
    LIBS printing_core barcode_template docx_core docx_view Qt6::Gui)
target_compile_definitions(BarcodeBench PRIVATE FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/data/fixtures")

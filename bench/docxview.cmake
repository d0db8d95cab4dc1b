pricella_add_bench(DocxViewBench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DocxViewBench.cpp LIBS printing_core docx_view_ui docx_view barcode_template Qt6::Widgets)
target_compile_definitions(DocxViewBench PRIVATE FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/data/fixtures")

pricella_add_bench(XlsxBench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/XlsxBench.cpp LIBS xlsx_core docx_core cli_imports)

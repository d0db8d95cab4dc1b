pricella_add_bench(FillBench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/FillBench.cpp LIBS word_core docx_view Qt6::Gui)
target_compile_definitions(FillBench PRIVATE FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/data/fixtures")

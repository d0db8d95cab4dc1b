pricella_add_bench(FormulasBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/FormulasBench.cpp LIBS formulas_core cli_core)

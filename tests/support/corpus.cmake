# quarrow_test_corpus: documents made through the office for tests and benchmarks that
# compare answers over many files (the six formats of one content, the office's own
# templates). Included by the tests and by the benchmarks, which can be built alone.
include_guard(GLOBAL)
add_library(quarrow_test_corpus STATIC
  ${CMAKE_CURRENT_LIST_DIR}/officecorpus.h ${CMAKE_CURRENT_LIST_DIR}/officecorpus.cpp)
target_include_directories(quarrow_test_corpus PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quarrow_test_corpus PUBLIC quarrow_settings quarrow_office_uno Qt6::Core)

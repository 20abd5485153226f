# quarrow_process_memory: reading processes' resident memory. Included by the benchmarks
# and by the tests, which can each be built alone.
include_guard(GLOBAL)
add_library(quarrow_process_memory INTERFACE ${CMAKE_CURRENT_LIST_DIR}/processmemory.h)
target_include_directories(quarrow_process_memory INTERFACE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quarrow_process_memory INTERFACE Qt6::Core)

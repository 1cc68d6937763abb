# Checks that a library does not link libavcodec or libavutil: the kernel
# opens them at run time, on the first image that needs them.
execute_process(COMMAND readelf -d ${LIB} OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${LIB}")
endif()
if(dynamic MATCHES "NEEDED[^\n]*(libavcodec|libavutil)")
  message(FATAL_ERROR "${LIB} links ${CMAKE_MATCH_1}")
endif()
message(STATUS "${LIB} does not link libavcodec")

# Runs one Node test file: cmake -DNODE=<node> [-DNODE_FLAGS=<flags>] -DTEST_FILE=<file> -P node_test.cmake
# Node may have been removed since configuring; that fails the test naming the package.
if(NOT EXISTS "${NODE}")
  message(FATAL_ERROR "${NODE} is missing: install the Debian package nodejs (scripts/setup-deps.sh does)")
endif()
execute_process(COMMAND "${NODE}" ${NODE_FLAGS} --test "${TEST_FILE}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "node --test ${TEST_FILE}: ${status}")
endif()

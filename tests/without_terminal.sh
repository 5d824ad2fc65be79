# Runs a test program with standard input on /dev/null. CTest hands the tests
# the terminal it was started from; a unit test that runs the search would
# then switch that terminal's modes while other tests run beside it, and end
# when a key is pressed.
exec "$@" </dev/null

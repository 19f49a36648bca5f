# Stands in for a test on an X server when xvfb-run was not found at
# configure: the test fails, saying why, rather than being left out.
# Usage: cmake -DTEST=<name> -P tests/xvfb_missing.cmake
message(FATAL_ERROR "${TEST} was not run: xvfb-run was not found when the build was configured. "
  "Install Debian's xvfb and xauth (./deps.sh does) and configure again (./test does).")

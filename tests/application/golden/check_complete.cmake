# Runs golden_outputs into a fresh folder and checks that it wrote exactly the
# files listed in expected_files.txt (not their bytes: those are compared
# between two runs with compare_outputs).
# -DPROGRAM=... -DEXPECTED=... -DFOLDER=...
file(REMOVE_RECURSE ${FOLDER})
execute_process(COMMAND ${PROGRAM} ${FOLDER}/out ${FOLDER}/work RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "golden_outputs failed: ${rc}")
endif()
file(GLOB_RECURSE found RELATIVE ${FOLDER}/out ${FOLDER}/out/*)
list(SORT found)
file(STRINGS ${EXPECTED} expected)
list(SORT expected)
set(missing ${expected})
list(REMOVE_ITEM missing ${found})
set(extra ${found})
list(REMOVE_ITEM extra ${expected})
if(missing OR extra)
  string(REPLACE ";" "\n  " missing "${missing}")
  string(REPLACE ";" "\n  " extra "${extra}")
  message(FATAL_ERROR "missing:\n  ${missing}\nnot expected:\n  ${extra}")
endif()
list(LENGTH found n)
message(STATUS "golden_outputs wrote the ${n} expected files")

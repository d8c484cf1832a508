# Fails when a source under ROOTS (a ;-list of folders) throws a bare text
# or catches one: every error is a GameError (base/error.h), which carries
# its severity. Flags `throw "..."`, a thrown `.c_str()`, and
# `catch (const char*`. Comments are not read.
#
#   cmake -DROOTS="src;tools" -P thrown_texts.cmake
set(found 0)
foreach(root ${ROOTS})
  file(GLOB_RECURSE sources ${root}/*.cpp ${root}/*.h)
  foreach(source ${sources})
    file(STRINGS ${source} lines)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      string(REGEX REPLACE "//.*$" "" code "${line}")
      if(code MATCHES "throw[ \t]+\"" OR code MATCHES "throw[ \t][^;]*\\.c_str\\(\\)"
         OR code MATCHES "catch[ \t]*\\([ \t]*const[ \t]+char[ \t]*\\*")
        message("${source}:${number}: a bare text thrown or caught: ${line}")
        math(EXPR found "${found} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()
if(found GREATER 0)
  message(FATAL_ERROR "${found} bare texts thrown or caught; throw a GameError (base/error.h)")
endif()
message("no bare text thrown or caught")

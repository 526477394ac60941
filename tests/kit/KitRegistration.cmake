# What the test kit (make test-kit, tools/test-kit) carries, decided where each
# test is registered: every GoogleTest program is in the kit unless
# vornelle_test() names it NOT_IN_KIT with the reason; every other CTest test
# is either a program that vornelle_kit_program() puts in the kit or one that
# vornelle_kit_leaves_out() names with its reason, and configuring fails for a
# test that is neither. vornelle_kit_manifest() writes the build's list,
# test-kit/manifest.txt, which tools/test-kit reads (lines split by tabs):
#   program KIND NAME LIMIT EXE [ARG...]   run by run-tests.exe (programs.txt)
#   file NAME PATH DEST                     PATH copied to NAME/DEST in the kit
#   left-out TEST REASON                    listed in the kit's LEFT-OUT.txt

# vornelle_kit_program(TARGET [PLAIN] [LIMIT SECONDS] [TEST NAME] [FILES TARGET...]
#                      [ARGS ARG...]): TARGET in a folder of its own in the kit,
# with the targets it depends on (add_dependencies) and FILES, run with ARGS
# ({here}: its folder), a GoogleTest program unless PLAIN (then exit 77 means
# skipped); TEST names the CTest test that runs it so in the build.
function(vornelle_kit_program target)
  cmake_parse_arguments(K "PLAIN" "LIMIT;TEST" "FILES;ARGS" ${ARGN})
  if(K_TEST)
    set_property(GLOBAL APPEND PROPERTY VORNELLE_KIT_DECIDED ${K_TEST})
  endif()
  if(NOT K_LIMIT)
    set(K_LIMIT 900)
  endif()
  set(kind gtest)
  if(K_PLAIN)
    set(kind plain)
  endif()
  set_target_properties(${target} PROPERTIES VORNELLE_KIT_KIND ${kind} VORNELLE_KIT_LIMIT ${K_LIMIT}
                        VORNELLE_KIT_FILES "${K_FILES}" VORNELLE_KIT_ARGS "${K_ARGS}")
  set_property(GLOBAL APPEND PROPERTY VORNELLE_KIT_PROGRAMS ${target})
endfunction()

# vornelle_kit_leaves_out(NAME REASON): the test or test program NAME is not
# in the kit, for REASON (one line).
function(vornelle_kit_leaves_out name reason)
  set_property(GLOBAL APPEND PROPERTY VORNELLE_KIT_LEFT_OUT "left-out\t${name}\t${reason}")
  set_property(GLOBAL APPEND PROPERTY VORNELLE_KIT_DECIDED ${name})
endfunction()

# The folder a target's file is written to.
function(vornelle_output_folder target out)
  get_target_property(type ${target} TYPE)
  set(property RUNTIME_OUTPUT_DIRECTORY)
  if(type STREQUAL MODULE_LIBRARY)
    set(property LIBRARY_OUTPUT_DIRECTORY)
  endif()
  get_target_property(folder ${target} ${property})
  if(NOT folder)
    get_target_property(folder ${target} BINARY_DIR)
  endif()
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

# Writes test-kit/manifest.txt and the target test_kit_programs, which builds
# everything in it; checks that every CTest test of the folders DIRS... is
# decided.
function(vornelle_kit_manifest)
  get_property(programs GLOBAL PROPERTY VORNELLE_KIT_PROGRAMS)
  get_property(decided GLOBAL PROPERTY VORNELLE_KIT_DECIDED)
  get_property(left_out GLOBAL PROPERTY VORNELLE_KIT_LEFT_OUT)
  set(lines)
  set(targets)
  foreach(program IN LISTS programs)
    get_target_property(kind ${program} VORNELLE_KIT_KIND)
    get_target_property(limit ${program} VORNELLE_KIT_LIMIT)
    get_target_property(files ${program} VORNELLE_KIT_FILES)
    get_target_property(args ${program} VORNELLE_KIT_ARGS)
    get_target_property(depends ${program} MANUALLY_ADDED_DEPENDENCIES)
    if(NOT args)
      set(args "")
    endif()
    string(REPLACE ";" "\t" args "${args}")
    set(line "program\t${kind}\t${program}\t${limit}\t$<TARGET_FILE_NAME:${program}>")
    if(args)
      string(APPEND line "\t${args}")
    endif()
    list(APPEND lines "${line}" "file\t${program}\t$<TARGET_FILE:${program}>\t$<TARGET_FILE_NAME:${program}>")
    list(APPEND targets ${program})
    vornelle_output_folder(${program} home)
    foreach(file IN LISTS depends files)
      if(NOT file)
        continue()
      endif()
      # Where the test program finds it: at the same place below its own
      # folder as in the build, else beside it.
      vornelle_output_folder(${file} folder)
      file(RELATIVE_PATH below ${home} ${folder})
      if(below MATCHES "^\\.\\.")
        set(below "")
      endif()
      if(below)
        set(below "${below}/")
      endif()
      list(APPEND lines "file\t${program}\t$<TARGET_FILE:${file}>\t${below}$<TARGET_FILE_NAME:${file}>")
      list(APPEND targets ${file})
    endforeach()
  endforeach()
  # Every CTest test registered with add_test must be decided.
  foreach(dir IN LISTS ARGV)
    get_property(tests DIRECTORY ${dir} PROPERTY TESTS)
    foreach(test IN LISTS tests)
      if(NOT test IN_LIST decided)
        message(FATAL_ERROR "test ${test} is neither in the test kit nor left out with a reason "
                            "(vornelle_kit_program or vornelle_kit_leaves_out, tests/kit/KitRegistration.cmake)")
      endif()
    endforeach()
  endforeach()
  list(APPEND lines ${left_out})
  string(REPLACE ";" "\n" content "${lines}")
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/test-kit/manifest.txt CONTENT "${content}\n")
  list(REMOVE_DUPLICATES targets)
  add_custom_target(test_kit_programs DEPENDS ${targets})
endfunction()

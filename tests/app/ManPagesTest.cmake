# The manual pages say what --help says: every command that `tavro --help`
# lists has its page, and each page, rendered by man as a reader sees it,
# holds every line of the command's --help (blanks aside). A page that roff
# misreads (a backslash, a line led by a dot) or a stale page fails here.
#
# cmake -DTAVRO=<program> -DMAN_DIR=<folder of the .1 pages> -P ManPagesTest.cmake
find_program(MAN man REQUIRED)

function(words_of out text)
  # One blank for any run of white space, and no hyphenation marks or
  # typographic dashes that roff may put in.
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
  string(REPLACE "‐" "-" text "${text}")
  string(REPLACE "−" "-" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(check_page page help_args)
  if(NOT EXISTS ${MAN_DIR}/${page})
    message(FATAL_ERROR "no manual page ${page} in ${MAN_DIR}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TAVRO_READER_BACKEND=virtual ${TAVRO} ${help_args} --help
                  OUTPUT_VARIABLE help RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "tavro ${help_args} --help failed")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=400 MAN_KEEP_FORMATTING= LC_ALL=C.UTF-8
                          ${MAN} -P cat -l ${MAN_DIR}/${page}
                  OUTPUT_VARIABLE shown RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "man -l ${page} failed: ${err}")
  endif()
  # Bold and underline as man writes them for a terminal: c\bc and _\bc.
  string(ASCII 8 backspace)
  string(REGEX REPLACE ".${backspace}" "" shown "${shown}")
  words_of(shown "${shown}")
  string(REPLACE "\n" ";" lines "${help}")
  foreach(line IN LISTS lines)
    words_of(line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    string(FIND "${shown}" "${line}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${page} lacks the --help line\n  ${line}\nas man shows it:\n${shown}")
    endif()
  endforeach()
endfunction()

execute_process(COMMAND ${TAVRO} --help OUTPUT_VARIABLE main_help)
string(REGEX MATCH "Commands:\n(( +[a-z][a-z-]* +[^\n]*\n)+)" listed "${main_help}")
string(REGEX MATCHALL " +[a-z][a-z-]* +[^\n]*\n" command_lines "${CMAKE_MATCH_1}")
set(commands)
foreach(line ${command_lines})
  string(REGEX REPLACE "^ +([a-z][a-z-]*) .*$" "\\1" command "${line}")
  list(APPEND commands ${command})
endforeach()
list(LENGTH commands count)
if(count LESS 10)
  message(FATAL_ERROR "tavro --help lists ${count} commands:\n${main_help}")
endif()
check_page(tavro.1 "")
foreach(command ${commands})
  string(STRIP "${command}" command)
  check_page(tavro-${command}.1 ${command})
endforeach()
message(STATUS "${count} command pages and tavro.1 match --help")

# Writes tavro's manual pages from its own --help texts, so that a page and
# the program's help are one text and cannot drift apart: tavro.1 from
# `tavro --help`, tavro-COMMAND.1 from `tavro COMMAND --help` for every
# command that `tavro --help` lists.
#
# cmake -DTAVRO=<program> -DOUT_DIR=<folder> -DVERSION=<version> -P TavroManPages.cmake
foreach(var TAVRO OUT_DIR VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "TavroManPages.cmake needs -D${var}=...")
  endif()
endforeach()

# The program's --help, with nothing of the user's surroundings in it.
function(tavro_help out)
  # A sanitized build's tavro is run too; what it leaks at exit is not the page's concern.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=KESTRIX50_HOME TAVRO_READER_BACKEND=virtual
                          ASAN_OPTIONS=detect_leaks=0 ${TAVRO} ${ARGN} --help
                  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "tavro ${ARGN} --help failed (${rc}): ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Help text as roff, kept line for line: a backslash is written \e, and a line
# that roff would take for a request (a leading . or ') is guarded with \&.
function(roff_text out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(REGEX REPLACE "(^|\n)-" "\\1\\\\-" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(write_page file title name summary help see_also)
  roff_text(body "${help}")
  roff_text(summary "${summary}")
  # CONCAT, not a list: help texts hold semicolons.
  string(CONCAT page ".TH ${title} 1 \"\" \"tavro ${VERSION}\" \"Kestrix Tavro\"\n"
                     ".SH NAME\n${name} \\- ${summary}\n"
                     ".SH DESCRIPTION\n.nf\n${body}.fi\n"
                     ".SH SEE ALSO\n${see_also}\n")
  file(WRITE ${file}.tmp "${page}")
  file(RENAME ${file}.tmp ${file})
  # Installed compressed, as Debian ships manual pages; -n keeps the name and
  # time out, so that one text gives one file.
  execute_process(COMMAND ${GZIP} -9n -c ${file} OUTPUT_FILE ${file}.gz RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endfunction()

find_program(GZIP gzip REQUIRED)
file(MAKE_DIRECTORY ${OUT_DIR})
tavro_help(main_help)

# The command list of the main help: "  name   summary" lines after "Commands:".
string(REGEX MATCH "Commands:\n(( +[a-z][a-z-]* +[^\n]*\n)+)" listed "${main_help}")
string(REGEX MATCHALL " +[a-z][a-z-]* +[^\n]*\n" command_lines "${CMAKE_MATCH_1}")
if(NOT command_lines)
  message(FATAL_ERROR "tavro --help lists no commands:\n${main_help}")
endif()
set(see_main "")
set(pages tavro.1)
foreach(line ${command_lines})
  string(REGEX REPLACE "^ +([a-z][a-z-]*) +([^\n]*)\n$" "\\1;\\2" parts "${line}")
  list(GET parts 0 command)
  list(GET parts 1 summary)
  tavro_help(help ${command})
  string(TOUPPER "tavro-${command}" title)
  write_page(${OUT_DIR}/tavro-${command}.1 "${title}" "tavro-${command}" "${summary}" "${help}" ".BR tavro (1)")
  string(APPEND see_main ".BR tavro-${command} (1)\n")
  list(APPEND pages tavro-${command}.1)
endforeach()
write_page(${OUT_DIR}/tavro.1 TAVRO tavro "test tool back end for EMV chip-card payment terminals" "${main_help}"
           "${see_main}")
# The list of pages, for the install rule and the check that none is stale.
list(JOIN pages "\n" page_list)
file(WRITE ${OUT_DIR}/pages.txt "${page_list}\n")

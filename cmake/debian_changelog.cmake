# SPDX-License-Identifier: MIT
# CHANGELOG.md in the form a Debian package's changelog must have. A package
# whose version has no Debian revision is a native one: its changelog.gz is
# read as the Debian changelog, so it has to parse as one (dpkg-parsechangelog,
# lintian). The Markdown stays the one record; this only reshapes it:
#
#   ## 0.1.0 (2026-12-18)          zorvex (0.1.0) unstable; urgency=medium
#                                  (blank)
#   - First line of an item    ->    * First line of an item
#     its continuation                 its continuation
#                                  (blank)
#                                   -- <maintainer>  Fri, 18 Dec 2026 00:00:00 +0000

# The version and date (YYYY-MM-DD) of the latest release, the first
# section of <markdown>: the man page's date comes from here, and the release
# step checks the version against project().
function(zorvex_latest_release markdown version_out date_out)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${markdown}")
  file(STRINGS "${markdown}" headings REGEX "^## ")
  list(GET headings 0 latest)
  if(NOT latest MATCHES "^## ([0-9][0-9A-Za-z.+~]*) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
    message(FATAL_ERROR "${markdown}: the latest section \"${latest}\" is not headed like \"## 1.0.0 (2026-01-31)\"")
  endif()
  set(${version_out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  set(${date_out} ${CMAKE_MATCH_2} PARENT_SCOPE)
endfunction()

# Day of the week of a date, 0 for Sunday (Sakamoto's method).
function(zorvex_weekday year month day out)
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  if(month LESS 3)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR weekday "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${offset} + ${day}) % 7")
  set(${out} ${weekday} PARENT_SCOPE)
endfunction()

# Writes <output> (gzipped at maximum compression, without a name or time
# stamp, so that every build gives the same bytes) from <markdown>.
function(zorvex_debian_changelog markdown output package maintainer)
  set(days Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${markdown}")
  file(STRINGS "${markdown}" lines)
  set(text "")
  set(trailer "")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^## ([0-9][0-9A-Za-z.+~]*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
      set(version ${CMAKE_MATCH_1})
      set(year ${CMAKE_MATCH_2})
      set(day_text ${CMAKE_MATCH_4})
      math(EXPR month "${CMAKE_MATCH_3}")
      math(EXPR day "${CMAKE_MATCH_4}")
      zorvex_weekday(${year} ${month} ${day} weekday)
      list(GET days ${weekday} day_name)
      math(EXPR month_index "${month} - 1")
      list(GET months ${month_index} month_name)
      string(APPEND text "${trailer}${package} (${version}) unstable; urgency=medium\n\n")
      set(trailer "\n -- ${maintainer}  ${day_name}, ${day_text} ${month_name} ${year} 00:00:00 +0000\n\n")
    elseif(NOT trailer)
      # The title and the note before the first release.
    elseif(line MATCHES "^- (.+)$")
      string(APPEND text "  * ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^  ([^ ].*)$")
      string(APPEND text "    ${CMAKE_MATCH_1}\n")
    elseif(NOT line STREQUAL "")
      message(FATAL_ERROR "${markdown}:${number}: neither a release heading, an item nor its continuation")
    endif()
  endforeach()
  if(NOT trailer)
    message(FATAL_ERROR "${markdown} has no release heading such as \"## 1.0.0 (2026-01-31)\"")
  endif()
  string(REGEX REPLACE "\n\n$" "\n" trailer "${trailer}")
  file(WRITE "${output}.txt" "${text}${trailer}")
  execute_process(COMMAND gzip -9nc "${output}.txt" OUTPUT_FILE "${output}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

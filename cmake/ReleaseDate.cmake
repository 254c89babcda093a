# Splits PENDALO_RELEASE_DATE (YYYY-MM-DD) into what the sources and the
# package documents need:
#   PENDALO_RELEASE_YEAR, _MONTH, _DAY   numbers without leading zeros
#   PENDALO_RELEASE_DATE_TEXT            "18 March 2011"
#   PENDALO_RELEASE_DATE_CHANGELOG       "Fri, 18 Mar 2011", as a Debian
#                                        changelog's trailer writes the day
if(NOT PENDALO_RELEASE_DATE MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
  message(FATAL_ERROR "PENDALO_RELEASE_DATE must read YYYY-MM-DD, not '${PENDALO_RELEASE_DATE}'")
endif()
math(EXPR PENDALO_RELEASE_YEAR "${CMAKE_MATCH_1}")
math(EXPR PENDALO_RELEASE_MONTH "1${CMAKE_MATCH_2} - 100")
math(EXPR PENDALO_RELEASE_DAY "1${CMAKE_MATCH_3} - 100")
if(PENDALO_RELEASE_MONTH LESS 1 OR PENDALO_RELEASE_MONTH GREATER 12 OR
   PENDALO_RELEASE_DAY LESS 1 OR PENDALO_RELEASE_DAY GREATER 31)
  message(FATAL_ERROR "PENDALO_RELEASE_DATE is no date: '${PENDALO_RELEASE_DATE}'")
endif()

set(_months January February March April May June July August September October
    November December)
math(EXPR _m "${PENDALO_RELEASE_MONTH} - 1")
list(GET _months ${_m} _month_name)
string(SUBSTRING "${_month_name}" 0 3 _month_abbr)
set(PENDALO_RELEASE_DATE_TEXT "${PENDALO_RELEASE_DAY} ${_month_name} ${PENDALO_RELEASE_YEAR}")

# The day of the week by Zeller's congruence (0 = Saturday), January and
# February counted as months 13 and 14 of the year before.
set(_y ${PENDALO_RELEASE_YEAR})
set(_mz ${PENDALO_RELEASE_MONTH})
if(_mz LESS 3)
  math(EXPR _mz "${_mz} + 12")
  math(EXPR _y "${_y} - 1")
endif()
math(EXPR _weekday "(${PENDALO_RELEASE_DAY} + (13 * (${_mz} + 1)) / 5 + ${_y} + ${_y} / 4 - ${_y} / 100 + ${_y} / 400) % 7")
set(_weekdays Sat Sun Mon Tue Wed Thu Fri)
list(GET _weekdays ${_weekday} _weekday_name)
string(LENGTH "${PENDALO_RELEASE_DAY}" _len)
set(_day2 ${PENDALO_RELEASE_DAY})
if(_len EQUAL 1)
  set(_day2 "0${_day2}")
endif()
set(PENDALO_RELEASE_DATE_CHANGELOG "${_weekday_name}, ${_day2} ${_month_abbr} ${PENDALO_RELEASE_YEAR}")

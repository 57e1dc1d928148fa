# The program's desktop identity, derived from the maker's domain so that a build with other
# maker settings gets an id of its own: "zan-productions.example" gives
# "example.zan_productions.Quintenzirkel" (labels reversed, "-" is not allowed in an id).
# Included by packaging/ and tests/packaging/ (each directory scope sets its own copy).
include(GNUInstallDirs)

string(TOLOWER "${ZAN_MAKER_DOMAIN}" _zan_domain)
string(REPLACE "." ";" _zan_labels "${_zan_domain}")
list(REVERSE _zan_labels)
set(_zan_id_parts "")
foreach(_zan_label IN LISTS _zan_labels)
  string(REPLACE "-" "_" _zan_label "${_zan_label}")
  if(_zan_label MATCHES "^[0-9]")
    set(_zan_label "_${_zan_label}")
  endif()
  list(APPEND _zan_id_parts "${_zan_label}")
endforeach()
list(JOIN _zan_id_parts "." _zan_id_prefix)

# Desktop application id: the name of the .desktop, metainfo and icon files.
set(ZAN_APP_ID "${_zan_id_prefix}.Quintenzirkel")
if(NOT ZAN_APP_ID MATCHES "^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)+$")
  message(FATAL_ERROR "No desktop id can be made from ZAN_MAKER_DOMAIN \"${ZAN_MAKER_DOMAIN}\"")
endif()
set(ZAN_EXECUTABLE_NAME "zan-quintenzirkel")
set(ZAN_PACKAGE_NAME "zan-quintenzirkel")
set(ZAN_PROJECT_LICENSE "LicenseRef-proprietary" CACHE STRING
    "SPDX expression of the program's licence, for the AppStream metainfo")
set(ZAN_ICON_SIZES 16 22 24 32 48 64 128 256)

# A domain under a top-level name reserved for examples and tests (.example, .invalid, .test,
# .localhost) never resolves: it stands for "no web site" or "no mail". The metainfo, the
# Debian control data and the copyright file then leave those fields out instead of
# publishing an address that leads nowhere. Formats that require a mail address (the Debian
# maintainer field and changelog trailer) keep ZAN_MAKER_EMAIL as it is.
set(_zan_reserved "(^|[.@])(example|invalid|test|localhost)$")
string(TOLOWER "${ZAN_MAKER_EMAIL}" _zan_email)
if(_zan_domain MATCHES "${_zan_reserved}")
  set(ZAN_MAKER_HAS_DOMAIN FALSE)
else()
  set(ZAN_MAKER_HAS_DOMAIN TRUE)
endif()
if(_zan_email MATCHES "${_zan_reserved}")
  set(ZAN_MAKER_HAS_EMAIL FALSE)
else()
  set(ZAN_MAKER_HAS_EMAIL TRUE)
endif()

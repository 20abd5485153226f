# Converts the flat-XML spreadsheet sources to .xls with a headless LibreOffice.
# -D SOFFICE=... PROFILE=<dir> OUTDIR=<dir> SOURCES=<a.fods;b.fods> [FORMAT=xls|xlsx]
if(NOT FORMAT)
  set(FORMAT xls)
endif()
file(MAKE_DIRECTORY "${PROFILE}" "${OUTDIR}")
execute_process(
  COMMAND "${SOFFICE}" "-env:UserInstallation=file://${PROFILE}"
          --headless --norestore --nologo --nolockcheck --nodefault
          --convert-to ${FORMAT} --outdir "${OUTDIR}" ${SOURCES}
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 300)
foreach(src IN LISTS SOURCES)
  get_filename_component(stem "${src}" NAME_WE)
  if(NOT EXISTS "${OUTDIR}/${stem}.${FORMAT}")
    message(FATAL_ERROR "could not convert ${src} (rc ${rc}): ${out} ${err}")
  endif()
  # soffice keeps no timestamp promise: make the output newer than its source.
  file(TOUCH_NOCREATE "${OUTDIR}/${stem}.${FORMAT}")
endforeach()

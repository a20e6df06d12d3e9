# The guides as pages a browser shows (a Markdown file opened from the menu lands in a text
# editor), made by the build into doc/ beside the executable, where `vellumar --guide` finds
# them in the build tree too, with their pictures.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(guide_sources ${PROJECT_SOURCE_DIR}/docs/GUIDE.md ${PROJECT_SOURCE_DIR}/docs/GUIDE.ru.md)
set(guide_pages)
foreach(guide ${guide_sources})
  get_filename_component(base ${guide} NAME_WLE)
  set(page ${PROJECT_BINARY_DIR}/doc/${base}.html)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/guide_html.py ${guide} ${page}
      ${guide_sources}
    DEPENDS ${guide} ${PROJECT_SOURCE_DIR}/tools/guide_html.py VERBATIM)
  list(APPEND guide_pages ${page})
endforeach()
set(guide_pictures_stamp ${PROJECT_BINARY_DIR}/doc/guide.stamp)
add_custom_command(OUTPUT ${guide_pictures_stamp}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/docs/guide
    ${PROJECT_BINARY_DIR}/doc/guide
  COMMAND ${CMAKE_COMMAND} -E touch ${guide_pictures_stamp}
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/guide VERBATIM)
add_custom_target(vellumar_guide_pages ALL DEPENDS ${guide_pages} ${guide_pictures_stamp})

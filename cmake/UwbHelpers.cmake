# Shared build helpers.
#
# Every folder under src/ is one static library whose sources are found by glob, so adding a
# file to a folder needs no edit here. The libraries form a chain without cycles: each one names
# the libraries it stands on, exposes only its own folder, and reaches the folders below it
# through them. A program links the highest library it needs and gets the rest with it.

add_library(uwb_qt INTERFACE)
target_include_directories(uwb_qt INTERFACE ${QCUSTOMPLOT_INCLUDE_DIR})
target_link_libraries(uwb_qt INTERFACE
  Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Network Qt5::SerialPort Qt5::Xml
  Qt5::DataVisualization Qt5::PrintSupport Eigen3::Eigen ${QCUSTOMPLOT_LIBRARY})
target_compile_definitions(uwb_qt INTERFACE QCUSTOMPLOT_USE_LIBRARY)

set(UWB_LIBRARIES "" CACHE INTERNAL "")

# uwb_add_library(<name> <folder> [DEPS <library>...] [EXCLUDE <file>...]):
# a static library of every .cpp/.h/.ui below <folder>, standing on the given libraries.
function(uwb_add_library name folder)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${folder}/*.cpp ${folder}/*.c ${folder}/*.h ${folder}/*.ui)
  foreach(x ${ARG_EXCLUDE})
    list(REMOVE_ITEM srcs ${folder}/${x})
  endforeach()
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${folder})
  # Where its forms lie, for a test that includes a form's generated header.
  set_target_properties(${name} PROPERTIES UWB_FOLDER ${folder})
  target_link_libraries(${name} PUBLIC uwb_qt ${ARG_DEPS})
  set(UWB_LIBRARIES ${UWB_LIBRARIES} ${name} CACHE INTERNAL "")
endfunction()

# uwb_link_program(<target> <library>...): links a program with the given libraries (and all
# they stand on) and the compiled-in resources.
function(uwb_link_program target)
  target_link_libraries(${target} PRIVATE ${ARGN})
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:uwb_resources>)
endfunction()

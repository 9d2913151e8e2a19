# Shared build helpers.
#
# Every folder under src/ is one static library whose sources are found by glob,
# so adding a file to a folder needs no edit here. The libraries call each other
# both ways (the application object owns the views, the views reach the
# application object's accessors), so everything links them as one group.

add_library(uwb_common INTERFACE)
target_include_directories(uwb_common INTERFACE
  ${CMAKE_SOURCE_DIR}/src
  ${CMAKE_SOURCE_DIR}/src/core
  ${CMAKE_SOURCE_DIR}/src/shell
  ${CMAKE_SOURCE_DIR}/src/link
  ${CMAKE_SOURCE_DIR}/src/positioning
  ${CMAKE_SOURCE_DIR}/src/map
  ${CMAKE_SOURCE_DIR}/src/views/common
  # The application object and the product selection build the views by their base names.
  ${CMAKE_SOURCE_DIR}/src/views/s_twr
  ${CMAKE_SOURCE_DIR}/src/views/m_twr
  ${CMAKE_SOURCE_DIR}/src/views/s_aoa
  ${CMAKE_SOURCE_DIR}/src/views/m_aoa
  ${CMAKE_SOURCE_DIR}/src/views/t_deo
  ${CMAKE_SOURCE_DIR}/src/views/m_zara
  ${CMAKE_SOURCE_DIR}/src/views/s_zara
  ${QCUSTOMPLOT_INCLUDE_DIR})
target_link_libraries(uwb_common INTERFACE
  Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Network Qt5::SerialPort Qt5::Xml
  Qt5::DataVisualization Qt5::PrintSupport Eigen3::Eigen ${QCUSTOMPLOT_LIBRARY})
target_compile_definitions(uwb_common INTERFACE QCUSTOMPLOT_USE_LIBRARY)

set(UWB_LIBRARIES "" CACHE INTERNAL "")

# uwb_add_library(<name> <folder>): a static library of every .cpp/.h/.ui below <folder>.
function(uwb_add_library name folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${folder}/*.cpp ${folder}/*.c ${folder}/*.h ${folder}/*.ui)
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${folder})
  target_link_libraries(${name} PUBLIC uwb_common)
  set(UWB_LIBRARIES ${UWB_LIBRARIES} ${name} CACHE INTERNAL "")
endfunction()

# uwb_link_program(<target>): links the whole program (all libraries, resources).
function(uwb_link_program target)
  list(JOIN UWB_LIBRARIES "," libs)
  target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${libs}>" uwb_common)
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:uwb_resources>)
  target_include_directories(${target} PRIVATE ${UWB_INCLUDE_DIRS})
  foreach(l ${UWB_LIBRARIES})
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${l},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
endfunction()

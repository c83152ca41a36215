# The OOExcel kind of TOyExcel drives LibreOffice through UNO with the office's C++
# SDK (Debian libreoffice-dev). cppumaker makes the headers of the UNO types it uses
# from the office's type libraries at build time; only OyExcelCalc.cpp includes them.

set(OYEXCEL_OFFICE_PROGRAM_HINTS /usr/lib/libreoffice/program /opt/libreoffice/program)
find_path(OYEXCEL_OFFICE_PROGRAM_DIR types.rdb PATHS ${OYEXCEL_OFFICE_PROGRAM_HINTS} NO_DEFAULT_PATH)
find_program(OYEXCEL_CPPUMAKER cppumaker PATHS /usr/lib/libreoffice/sdk/bin NO_DEFAULT_PATH)
find_path(OYEXCEL_SDK_INCLUDE_DIR cppuhelper/bootstrap.hxx PATHS /usr/lib/libreoffice/sdk/include /usr/include/libreoffice)
find_library(OYEXCEL_UNO_SAL uno_sal PATHS /usr/lib/libreoffice/sdk/lib NO_DEFAULT_PATH)
find_library(OYEXCEL_UNO_CPPU uno_cppu PATHS /usr/lib/libreoffice/sdk/lib NO_DEFAULT_PATH)
find_library(OYEXCEL_UNO_CPPUHELPER uno_cppuhelpergcc3 PATHS /usr/lib/libreoffice/sdk/lib NO_DEFAULT_PATH)
set(OYEXCEL_OFFAPI_RDB ${OYEXCEL_OFFICE_PROGRAM_DIR}/types/offapi.rdb)
if(NOT OYEXCEL_OFFICE_PROGRAM_DIR OR NOT OYEXCEL_CPPUMAKER OR NOT OYEXCEL_SDK_INCLUDE_DIR OR NOT OYEXCEL_UNO_SAL
   OR NOT OYEXCEL_UNO_CPPU OR NOT OYEXCEL_UNO_CPPUHELPER OR NOT EXISTS ${OYEXCEL_OFFAPI_RDB})
  message(FATAL_ERROR "The LibreOffice C++ SDK is missing: install libreoffice-dev (./setup.sh installs it).")
endif()

# The UNO types OyExcelCalc.cpp uses; cppumaker adds the types they depend on.
set(OYEXCEL_UNO_TYPES
  com.sun.star.awt.FontSlant
  com.sun.star.awt.FontUnderline
  com.sun.star.awt.FontWeight
  com.sun.star.beans.PropertyValue
  com.sun.star.beans.XPropertySet
  com.sun.star.bridge.UnoUrlResolver
  com.sun.star.bridge.XUnoUrlResolver
  com.sun.star.connection.NoConnectException
  com.sun.star.container.XIndexAccess
  com.sun.star.container.XNamed
  com.sun.star.frame.Desktop
  com.sun.star.frame.XComponentLoader
  com.sun.star.frame.XController
  com.sun.star.frame.XDesktop2
  com.sun.star.frame.XModel
  com.sun.star.frame.XStorable
  com.sun.star.lang.DisposedException
  com.sun.star.lang.Locale
  com.sun.star.lang.XComponent
  com.sun.star.lang.XMultiComponentFactory
  com.sun.star.sheet.CellFlags
  com.sun.star.sheet.XCellRangeAddressable
  com.sun.star.sheet.XCellRangesQuery
  com.sun.star.sheet.XSheetCellRanges
  com.sun.star.sheet.XCellRangeData
  com.sun.star.sheet.XSheetCellCursor
  com.sun.star.sheet.XSheetOutline
  com.sun.star.sheet.XSpreadsheet
  com.sun.star.sheet.XSpreadsheetDocument
  com.sun.star.sheet.XSpreadsheetView
  com.sun.star.sheet.XSpreadsheets
  com.sun.star.sheet.XUsedAreaCursor
  com.sun.star.table.CellContentType
  com.sun.star.table.CellHoriJustify
  com.sun.star.table.CellRangeAddress
  com.sun.star.table.TableOrientation
  com.sun.star.table.XCell
  com.sun.star.table.XCellRange
  com.sun.star.table.XColumnRowRange
  com.sun.star.table.XTableColumns
  com.sun.star.table.XTableRows
  com.sun.star.text.XText
  com.sun.star.uno.DeploymentException
  com.sun.star.uno.XComponentContext
  com.sun.star.util.XCloseable
  com.sun.star.util.XMergeable
  com.sun.star.util.XNumberFormats
  com.sun.star.util.XNumberFormatsSupplier
  com.sun.star.view.XSelectionSupplier
)
list(JOIN OYEXCEL_UNO_TYPES ";" oyexcel_type_list)
set(OYEXCEL_UNO_INCLUDE_DIR ${CMAKE_CURRENT_BINARY_DIR}/oyexcel-uno)
set(OYEXCEL_UNO_STAMP ${OYEXCEL_UNO_INCLUDE_DIR}/types.stamp)
add_custom_command(
  OUTPUT ${OYEXCEL_UNO_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${OYEXCEL_UNO_INCLUDE_DIR}/com
  COMMAND ${OYEXCEL_CPPUMAKER} -O${OYEXCEL_UNO_INCLUDE_DIR} "-T${oyexcel_type_list}"
          ${OYEXCEL_OFFICE_PROGRAM_DIR}/types.rdb ${OYEXCEL_OFFAPI_RDB}
  COMMAND ${CMAKE_COMMAND} -E touch ${OYEXCEL_UNO_STAMP}
  DEPENDS ${OYEXCEL_OFFICE_PROGRAM_DIR}/types.rdb ${OYEXCEL_OFFAPI_RDB} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Making the UNO type headers of the office automation"
  VERBATIM)
add_custom_target(oyexcel_uno_types DEPENDS ${OYEXCEL_UNO_STAMP})
add_dependencies(grid oyexcel_uno_types)

# The SDK's headers and the generated ones serve OyExcelCalc.cpp alone, so grid's
# public headers and every other source stay free of UNO.
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/OyExcelCalc.cpp APPEND PROPERTY INCLUDE_DIRECTORIES
             ${OYEXCEL_UNO_INCLUDE_DIR} ${OYEXCEL_SDK_INCLUDE_DIR})
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/OyExcelCalc.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             LINUX UNX CPPU_ENV=gcc3 "OYEXCEL_OFFICE_PROGRAM_DIR=\"${OYEXCEL_OFFICE_PROGRAM_DIR}\"")
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/OyExcelCalc.cpp APPEND PROPERTY COMPILE_OPTIONS
             -Wno-deprecated-declarations -Wno-shadow)
target_link_libraries(grid PRIVATE ${OYEXCEL_UNO_CPPUHELPER} ${OYEXCEL_UNO_CPPU} ${OYEXCEL_UNO_SAL})
# The office's UNO libraries live in its program folder, not on the loader's path.
target_link_options(grid INTERFACE "LINKER:-rpath,${OYEXCEL_OFFICE_PROGRAM_DIR}")

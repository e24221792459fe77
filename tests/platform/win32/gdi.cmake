# The GDI subset: fonts, text, DIB sections, objects, cursors and icons.
rd_add_test(gdi_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gdi_test.cpp
  LIBS rd_platform_win32 PkgConfig::FREETYPE PkgConfig::FONTCONFIG)

# GDI on a window of the window layer (headless host).
rd_add_test(gdi_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gdi_window_test.cpp
  LIBS rd_platform)

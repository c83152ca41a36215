# nuvato_precompiled_headers(<target> [WIDGETS|STANDARD])
# Precompiles the standard and Qt headers nearly every source of a library starts with,
# once per target; WIDGETS adds Qt's GUI and widget headers for the libraries that show
# windows, STANDARD keeps to the standard library (for code whose names Qt's keywords,
# such as emit, would take). Configure with -DNUVATO_NO_PCH=ON to compile every source on its own.
set(NUVATO_PCH_CORE_HEADERS
  <algorithm> <cstdint> <functional> <map> <memory> <optional> <set> <string> <unordered_map> <utility>
  <vector>
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap> <QObject> <QString>
  <QStringList> <QVariant>)
set(NUVATO_PCH_WIDGETS_HEADERS
  <QAction> <QApplication> <QColor> <QComboBox> <QDialog> <QEvent> <QFont> <QHBoxLayout> <QLabel>
  <QLineEdit> <QMenu> <QMessageBox> <QPainter> <QPushButton> <QTimer> <QVBoxLayout> <QWidget>)

function(nuvato_precompiled_headers target)
  if(NUVATO_NO_PCH)
    return()
  endif()
  cmake_parse_arguments(P "WIDGETS;STANDARD" "" "" ${ARGN})
  set(headers ${NUVATO_PCH_CORE_HEADERS})
  if(P_STANDARD)
    list(FILTER headers INCLUDE REGEX "^<[a-z_]+>$")
  endif()
  if(P_WIDGETS)
    list(APPEND headers ${NUVATO_PCH_WIDGETS_HEADERS})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# Checks the layering of the sources under <SOURCE_DIR>/src: which folder may include which,
# that the Qt Widgets family stays in ui/ and app/, and that only app/main.cpp calls X::shared()
# (a shared() definition may call others: it wires the production instance).
#   cmake -DSOURCE_DIR=<tree holding src/> -P cmake/CheckLayering.cmake
# Prints one line per problem and fails if there is any. A folder that is not in the rules
# below is itself a problem, so a new folder gets its place in the layering on purpose.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<tree holding src/> -P CheckLayering.cmake")
endif()
get_filename_component(_root "${SOURCE_DIR}" ABSOLUTE)
if(NOT IS_DIRECTORY "${_root}/src")
    message(FATAL_ERROR "${_root}/src is not a folder")
endif()

# Folders and what each may include besides itself. Every ui/pages/<page> is a page; a page
# never includes another page.
set(_core platform settings dictation desktop audio history account models)
set(_ui ui/kit ui/overlay ui/app ui/windows ui/settings)
set(_may_platform "")
set(_may_settings platform)
set(_may_audio platform settings desktop)
set(_may_history platform settings)
set(_may_account platform settings)
set(_may_models platform settings)
set(_may_desktop platform settings)
set(_may_dictation platform settings audio history desktop)
set(_may_ui/kit platform)
set(_may_ui/overlay ui/kit ${_core})
set(_may_ui/pages ui/kit ${_core})
set(_may_ui/settings ui/kit ${_core})
set(_may_ui/windows ui/pages ui/settings ui/kit ${_core})
set(_may_ui/app ui/kit ui/overlay ui/windows ui/pages ui/settings ${_core})
# app/ may include anything.

# An angle include starting with one of these is ours too.
set(_ourTop ${_core} ui app)

# Class headers of Qt Widgets and of the modules built on it (Charts, Svg/OpenGL/Multimedia
# widgets, PrintSupport), as Qt 6.4 installs them; lower-case "qwidget.h" forms are derived.
set(_widgetModules "^Qt(Widgets|Charts|SvgWidgets|OpenGLWidgets|PrintSupport|MultimediaWidgets)")
set(_widgetHeaders
    QAbstractAxis QAbstractBarSeries QAbstractButton QAbstractGraphicsShapeItem
    QAbstractItemDelegate QAbstractItemView QAbstractPrintDialog QAbstractScrollArea
    QAbstractSeries QAbstractSlider QAbstractSpinBox QAccessibleWidget QApplication
    QAreaLegendMarker QAreaSeries QBarCategoryAxis QBarLegendMarker QBarModelMapper QBarSeries
    QBarSet QBoxLayout QBoxPlotLegendMarker QBoxPlotModelMapper QBoxPlotSeries QBoxSet
    QButtonGroup QCalendarWidget QCandlestickLegendMarker QCandlestickModelMapper
    QCandlestickSeries QCandlestickSet QCategoryAxis QChart QChartGlobal QChartView QCheckBox
    QColorAxis QColorDialog QColormap QColumnView QComboBox QCommandLinkButton QCommonStyle
    QCompleter QDataWidgetMapper QDateEdit QDateTimeAxis QDateTimeEdit QDial QDialog
    QDialogButtonBox QDockWidget QDoubleSpinBox QErrorMessage QFileDialog QFileIconProvider
    QFocusFrame QFontComboBox QFontDialog QFormLayout QFrame QGesture QGestureEvent
    QGestureRecognizer QGraphicsAnchor QGraphicsAnchorLayout QGraphicsBlurEffect
    QGraphicsColorizeEffect QGraphicsDropShadowEffect QGraphicsEffect QGraphicsEllipseItem
    QGraphicsGridLayout QGraphicsItem QGraphicsItemAnimation QGraphicsItemGroup QGraphicsLayout
    QGraphicsLayoutItem QGraphicsLineItem QGraphicsLinearLayout QGraphicsObject
    QGraphicsOpacityEffect QGraphicsPathItem QGraphicsPixmapItem QGraphicsPolygonItem
    QGraphicsProxyWidget QGraphicsRectItem QGraphicsRotation QGraphicsScale QGraphicsScene
    QGraphicsSceneContextMenuEvent QGraphicsSceneDragDropEvent QGraphicsSceneEvent
    QGraphicsSceneHelpEvent QGraphicsSceneHoverEvent QGraphicsSceneMouseEvent
    QGraphicsSceneMoveEvent QGraphicsSceneResizeEvent QGraphicsSceneWheelEvent
    QGraphicsSimpleTextItem QGraphicsSvgItem QGraphicsTextItem QGraphicsTransform
    QGraphicsVideoItem QGraphicsView QGraphicsWidget QGridLayout QGroupBox QHBarModelMapper
    QHBoxLayout QHBoxPlotModelMapper QHCandlestickModelMapper QHPieModelMapper QHXYModelMapper
    QHeaderView QHorizontalBarSeries QHorizontalPercentBarSeries QHorizontalStackedBarSeries
    QInputDialog QItemDelegate QItemEditorCreator QItemEditorCreatorBase QItemEditorFactory
    QKeySequenceEdit QLCDNumber QLabel QLayout QLayoutItem QLegend QLegendMarker QLineEdit
    QLineSeries QListView QListWidget QListWidgetItem QLogValueAxis QMainWindow QMdiArea
    QMdiSubWindow QMenu QMenuBar QMessageBox QOpenGLWidget QPageSetupDialog QPanGesture
    QPercentBarSeries QPieLegendMarker QPieModelMapper QPieSeries QPieSlice QPinchGesture
    QPlainTextDocumentLayout QPlainTextEdit QPolarChart QPrintDialog QPrintEngine
    QPrintPreviewDialog QPrintPreviewWidget QPrinter QPrinterInfo QProgressBar QProgressDialog
    QProxyStyle QPushButton QRadioButton QRubberBand QScatterSeries QScrollArea QScrollBar
    QScroller QScrollerProperties QSizeGrip QSizePolicy QSlider QSpacerItem QSpinBox
    QSplashScreen QSplineSeries QSplitter QSplitterHandle QStackedBarSeries QStackedLayout
    QStackedWidget QStandardItemEditorCreator QStatusBar QStyle QStyleFactory QStyleHintReturn
    QStyleHintReturnMask QStyleHintReturnVariant QStyleOption QStyleOptionButton
    QStyleOptionComboBox QStyleOptionComplex QStyleOptionDockWidget QStyleOptionFocusRect
    QStyleOptionFrame QStyleOptionGraphicsItem QStyleOptionGroupBox QStyleOptionHeader
    QStyleOptionHeaderV2 QStyleOptionMenuItem QStyleOptionProgressBar QStyleOptionRubberBand
    QStyleOptionSizeGrip QStyleOptionSlider QStyleOptionSpinBox QStyleOptionTab
    QStyleOptionTabBarBase QStyleOptionTabWidgetFrame QStyleOptionTitleBar QStyleOptionToolBar
    QStyleOptionToolBox QStyleOptionToolButton QStyleOptionViewItem QStylePainter QStylePlugin
    QStyledItemDelegate QSvgWidget QSwipeGesture QSystemTrayIcon QTabBar QTabWidget QTableView
    QTableWidget QTableWidgetItem QTableWidgetSelectionRange QTapAndHoldGesture QTapGesture
    QTextBrowser QTextEdit QTileRules QTimeEdit QToolBar QToolBox QToolButton QToolTip
    QTreeView QTreeWidget QTreeWidgetItem QTreeWidgetItemIterator QUndoView QVBarModelMapper
    QVBoxLayout QVBoxPlotModelMapper QVCandlestickModelMapper QVPieModelMapper QVXYModelMapper
    QValueAxis QVideoWidget QWhatsThis QWidget QWidgetAction QWidgetData QWidgetItem
    QWidgetItemV2 QWizard QWizardPage QXYLegendMarker QXYModelMapper QXYSeries)
string(TOLOWER "${_widgetHeaders}" _widgetHeadersLower)
list(TRANSFORM _widgetHeadersLower APPEND ".h")

# The folder's layer, or "" when the folder is not in the rules.
function(_layer_of dir out)
    if(dir IN_LIST _core OR dir IN_LIST _ui OR dir STREQUAL "app" OR dir MATCHES "^ui/pages/[^/]+$")
        set(${out} "${dir}" PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

function(_may_include from to out)
    set(${out} TRUE PARENT_SCOPE)
    if(from STREQUAL to OR from STREQUAL "app")
        return()
    endif()
    string(REGEX REPLACE "^ui/pages/.*" "ui/pages" _fromKind "${from}")
    string(REGEX REPLACE "^ui/pages/.*" "ui/pages" _toKind "${to}")
    if(NOT _toKind OR NOT _toKind IN_LIST _may_${_fromKind})
        set(${out} FALSE PARENT_SCOPE)
    endif()
endfunction()

# Lines are split on "\n" through a CMake list, so the characters that lists treat specially
# are swapped for control characters first; the patterns below never need them.
string(ASCII 1 _semi)
string(ASCII 2 _lbracket)
string(ASCII 3 _rbracket)
string(ASCII 4 _backslash)
set(_stringLiteral "\"([^\"${_backslash}]|${_backslash}.)*\"")
set(_charLiteral "'([^'${_backslash}]|${_backslash}[^']*)'")
# "Foo& Foo::shared()", "static Foo& shared() {": the start of a shared() definition.
set(_sharedDefinition
    "^ *((static|inline) +)*[A-Za-z_][A-Za-z0-9_:<>,]*[ *&]+([A-Za-z_][A-Za-z0-9_]*::)*shared\\(\\) *(const *)?(noexcept *)?({.*)?$")
set(_statementStart "^ *(return|co_return|co_await|co_yield|throw|else|case|delete|new) ")
set(_sharedCall "([A-Za-z_][A-Za-z0-9_]*::)+shared *\\(")

set(_problems "")
set(_unknownFolders "")

file(GLOB_RECURSE _files RELATIVE "${_root}/src" LIST_DIRECTORIES false "${_root}/src/*")
list(FILTER _files INCLUDE REGEX "\\.(h|hh|hpp|hxx|c|cc|cpp|cxx|inl|ipp)$")
list(SORT _files)
if(NOT _files)
    message(FATAL_ERROR "no C/C++ sources under ${_root}/src")
endif()

foreach(_file IN LISTS _files)
    get_filename_component(_dir "${_file}" DIRECTORY)
    _layer_of("${_dir}" _layer)
    if(_layer)
        set(_where "${_layer}")
        set(_widgetsAllowed FALSE)
        if(_layer MATCHES "^(ui/|app$)")
            set(_widgetsAllowed TRUE)
        endif()
    else()
        set(_where "src/${_dir}")
        string(REGEX REPLACE "/$" "" _where "${_where}")
        if(NOT _where IN_LIST _unknownFolders)
            list(APPEND _unknownFolders "${_where}")
            list(APPEND _problems "${_where}: unknown folder, not in the layering rules")
        endif()
    endif()

    file(READ "${_root}/src/${_file}" _text)
    string(REPLACE "\\" "${_backslash}" _text "${_text}")
    string(REPLACE ";" "${_semi}" _text "${_text}")
    string(REPLACE "[" "${_lbracket}" _text "${_text}")
    string(REPLACE "]" "${_rbracket}" _text "${_text}")
    string(REPLACE "\r" "" _text "${_text}")
    string(REPLACE "\t" " " _text "${_text}")
    string(REPLACE "\n" ";" _lines "${_text}")

    set(_lineNo 0)
    set(_inShared FALSE)
    foreach(_line IN LISTS _lines)
        math(EXPR _lineNo "${_lineNo} + 1")
        set(_at "src/${_file}:${_lineNo}")

        if(_line MATCHES "^ *# *include *([<\"])([^>\"]*)[>\"]")
            if(NOT _layer)
                continue()
            endif()
            set(_header "${CMAKE_MATCH_2}")
            if(CMAKE_MATCH_1 STREQUAL "<")
                set(_shown "<${_header}>")
                if(_header MATCHES "${_widgetModules}" OR _header IN_LIST _widgetHeaders
                   OR _header IN_LIST _widgetHeadersLower)
                    if(NOT _widgetsAllowed)
                        list(APPEND _problems "${_at}: ${_layer} may not include ${_shown}")
                    endif()
                    continue()
                endif()
                string(REGEX MATCH "^[^/]*" _top "${_header}")
                if(NOT _header MATCHES "/" OR NOT _top IN_LIST _ourTop)
                    continue()
                endif()
            else()
                set(_shown "\"${_header}\"")
            endif()
            # Project headers are named relative to src/; no folder means the same folder.
            get_filename_component(_toDir "${_header}" DIRECTORY)
            if(_toDir)
                _layer_of("${_toDir}" _to)
                _may_include("${_layer}" "${_to}" _ok)
                if(NOT _ok)
                    list(APPEND _problems "${_at}: ${_layer} may not include ${_shown}")
                endif()
            endif()
            continue()
        endif()

        if(NOT _inShared AND NOT _line MATCHES "shared")
            continue()
        endif()
        string(REGEX REPLACE "${_stringLiteral}" "\"\"" _code "${_line}")
        string(REGEX REPLACE "${_charLiteral}" "''" _code "${_code}")
        string(REGEX REPLACE "//.*$" "" _code "${_code}")
        if(NOT _inShared AND _code MATCHES "${_sharedDefinition}"
           AND NOT _code MATCHES "${_statementStart}")
            set(_inShared TRUE)
            set(_depth 0)
            set(_opened FALSE)
        endif()
        if(_inShared)
            string(REGEX MATCHALL "{" _opens "${_code}")
            string(REGEX MATCHALL "}" _closes "${_code}")
            list(LENGTH _opens _o)
            list(LENGTH _closes _c)
            math(EXPR _depth "${_depth} + ${_o} - ${_c}")
            if(_o GREATER 0)
                set(_opened TRUE)
            endif()
            if(_opened AND _depth LESS_EQUAL 0)
                set(_inShared FALSE)
            endif()
        elseif(NOT _file STREQUAL "app/main.cpp")
            string(REGEX MATCHALL "${_sharedCall}" _calls "${_code}")
            foreach(_call IN LISTS _calls)
                string(REGEX REPLACE " *\\($" "()" _call "${_call}")
                list(APPEND _problems "${_at}: ${_where} may not call ${_call}")
            endforeach()
        endif()
    endforeach()
endforeach()

list(LENGTH _files _fileCount)
list(LENGTH _problems _problemCount)
if(_problemCount EQUAL 0)
    message(STATUS "layering: ${_fileCount} files, no problems")
    return()
endif()
foreach(_problem IN LISTS _problems)
    message(NOTICE "${_problem}")
endforeach()
message(FATAL_ERROR "layering: ${_problemCount} problem(s) in ${_fileCount} files under ${_root}/src "
                    "(the rules are at the top of cmake/CheckLayering.cmake)")

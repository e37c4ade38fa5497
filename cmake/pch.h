// Precompiled for every target: the standard library and Qt Core headers most files use.
#pragma once
#ifdef __cplusplus
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QUuid>

// Every shared precompiled header is made with QCoro on the include path; the coroutine task is in
// most of the models' and the cloud client's files.
#if __has_include(<qcoro/qcorotask.h>)
#include <qcoro/qcorotask.h>
#endif

// Targets that link Qt Widgets (views, shell, the application, widget tests) get its common headers too.
#ifdef QT_WIDGETS_LIB
#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#endif
#endif

/*
 * Keeps the window's place and size in QSettings as whole numbers in text form. Left and top fall
 * back to 1000 independently, while a missing width or height stays empty, so the caller can tell
 * it from a stored one.
 */
#include "ui/geometry_store.h"

#include <QSettings>
#include <QString>
#include <cmath>

namespace polyknit::ui {

namespace {

constexpr const char* kApplication = "Polyknit";
constexpr const char* kSection = "Settings";

std::optional<double> ReadNumber(QSettings& settings, const char* key) {
    if (!settings.contains(QLatin1String(key))) return std::nullopt;
    bool ok = false;
    // Read back as a single-precision number; QString::toFloat does not depend on the locale.
    const float value = settings.value(QLatin1String(key)).toString().trimmed().toFloat(&ok);
    // A text such as "inf" or "nan" can convert successfully, so the finite test is needed besides
    // ok.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

StoredGeometry ReadGeometry() {
    QSettings settings(QString::fromLatin1(kApplication), QString::fromLatin1(kApplication));
    settings.beginGroup(QString::fromLatin1(kSection));
    StoredGeometry g;
    g.left = ReadNumber(settings, "MainLeft").value_or(1000);
    g.top = ReadNumber(settings, "MainTop").value_or(1000);
    g.width = ReadNumber(settings, "MainWidth");
    g.height = ReadNumber(settings, "MainHeight");
    return g;
}

void WriteGeometry(double left, double top, double width, double height) {
    QSettings settings(QString::fromLatin1(kApplication), QString::fromLatin1(kApplication));
    settings.beginGroup(QString::fromLatin1(kSection));
    // Halves round away from zero: 1000.5 is stored as "1001".
    const auto text = [](double v) { return QString::number(std::llround(v)); };
    settings.setValue(QStringLiteral("MainLeft"), text(left));
    settings.setValue(QStringLiteral("MainTop"), text(top));
    settings.setValue(QStringLiteral("MainWidth"), text(width));
    settings.setValue(QStringLiteral("MainHeight"), text(height));
    settings.endGroup();
    // Writes the values out now instead of at some later moment.
    settings.sync();
}

}  // namespace polyknit::ui

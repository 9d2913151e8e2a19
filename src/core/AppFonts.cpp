#include "AppFonts.h"

#include <QDebug>
#include <QFont>
#include <QFontDatabase>

QStringList missingWindowsFontFamilies() {
    return {
        QStringLiteral("微软雅黑"),
        QStringLiteral("Microsoft YaHei"), // the Latin name of the same family
        QStringLiteral("仿宋"),
        QStringLiteral("Agency FB"),
        QStringLiteral("Algerian"),
    };
}

QString installedCjkFontFamily() {
    const QFontDatabase db;
    const QStringList chinese = db.families(QFontDatabase::SimplifiedChinese);
    if (chinese.isEmpty())
        return QString();
    const QString preferred = QStringLiteral("WenQuanYi Micro Hei");
    for (const QString& family : chinese) {
        if (family.compare(preferred, Qt::CaseInsensitive) == 0)
            return family;
    }
    // Prefer a proportional family: the forms set texts, not code.
    for (const QString& family : chinese) {
        if (!db.isFixedPitch(family) && !family.contains(QLatin1String("Mono"), Qt::CaseInsensitive))
            return family;
    }
    return chinese.first();
}

void installFontSubstitutes() {
    const QString cjk = installedCjkFontFamily();
    if (cjk.isEmpty()) {
        qDebug() << "未找到中文字体, 中文文字可能无法显示";
        return;
    }
    // Substitutions are kept case-insensitively, so "Microsoft Yahei" is covered too, and
    // inserting one that exists already adds nothing.
    for (const QString& family : missingWindowsFontFamilies())
        QFont::insertSubstitution(family, cjk);
}

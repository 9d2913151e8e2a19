/*
 * Builds the invalid-port warning in the interface language, quoting the user's text, and hands it
 * to a parentless CMessageBox.
 */
#include "InvalidPort.h"

#include "CMessageBox.h"
#include "UiLanguage.h"

void warnInvalidPort(const QString& text) {
    const bool en = interfaceIsEnglish();
    new CMessageBox(en ? QStringLiteral(" Warning") : QStringLiteral(" 警告"),
                    en ? QStringLiteral(" Invalid port \"%1\": enter a number from 1 to 65535").arg(text)
                       : QStringLiteral(" 端口号\"%1\"无效, 请输入1到65535之间的数字").arg(text),
                    nullptr);
}

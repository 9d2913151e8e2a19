/*
 * Gives the interface language from the client's settings, the program's translation folder, and
 * in-code texts in Chinese or, when English, translated.
 */
#include "UiLanguage.h"

#include <QCoreApplication>

#include "Loc_CoreLayor.h"
#include "Loc_client.h"

bool interfaceIsEnglish() {
    const LocClient* client = Loc_CoreLayor::locClient();
    // With no client yet, the interface counts as Chinese.
    return client && client->global_para.language == QLatin1String("English");
}

QString programTranslationFolder() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../transport");
}

QString uiText(const char* context, const char* chinese) {
    return interfaceIsEnglish() ? QCoreApplication::translate(context, chinese) : QString::fromUtf8(chinese);
}

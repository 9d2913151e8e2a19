/*
 * Compares the language setting of Loc_CoreLayor's client with "English"; no client means false.
 */
#include "UiLanguage.h"

#include <QLatin1String>

#include "Loc_CoreLayor.h"
#include "Loc_client.h"

bool interfaceIsEnglish() {
    const LocClient* client = Loc_CoreLayor::locClient();
    return client && client->global_para.language == QLatin1String("English");
}

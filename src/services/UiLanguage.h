// Whether texts built in code are shown in English: exactly when the configured language is
// "English" (an empty or unknown language shows Chinese, as the forms do).
#pragma once

bool interfaceIsEnglish();

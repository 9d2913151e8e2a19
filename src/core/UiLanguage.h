#pragma once

// Texts that the program builds in code (not through the translators) are English exactly
// when the configured interface language is "English"; any other value, an empty one
// included, and a program without its service object give the Chinese texts.
bool interfaceIsEnglish();

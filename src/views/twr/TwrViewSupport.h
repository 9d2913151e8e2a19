// Small steps both TWR views take alike when they open.
#pragma once

class QPushButton;
class QWidget;

// The tool tips of the map and waveform buttons (Chinese whatever the language) and the hidden
// test-track row.
void twrToolTips(QPushButton* clearTrack, QPushButton* showRect, QPushButton* lookWave, QWidget* testTrackRow);

// Placeholder of the 2D page's track switch, until the 2D page is merged: with tracks off, every
// tag's track lines below the track count are hidden.
#include "m_twrView.h"

#include "ViewItems.h"

void m_twrView::tabBar2DTracktagHistoryShow() {
    if (m_track_show)
        return;
    for (twr_Tag_t* tag : m_twr_para.tag_para)
        if (tag)
            viewitems::hideTrack(tag->vw_twrpara.histTrack, m_track_num);
}

/*
 * Keeps a serial row's port combo box in line with the serial link: it refills the box from the
 * tool's port list and selects the open port while the link is connected.
 */
#include "SerialPortList.h"

#include <QComboBox>

#include "SerialTool.h"

namespace portlist {

namespace {

void nameOpenPort(QComboBox* list, SerialTool* tool) {
    if (!tool || tool->connectionState() != Connected)
        return;
    const int index = list->findText(tool->openPortName());
    // When the open port is absent from the list, findText gives -1 and the current selection
    // stays unchanged.
    if (index >= 0)
        list->setCurrentIndex(index);
}

} // namespace

void refill(QComboBox* list, SerialTool* tool) {
    while (list->count() > 0)
        list->removeItem(0);
    if (!tool)
        return;
    list->addItems(tool->portsList());
    nameOpenPort(list, tool);
}

void showState(QComboBox* list, SerialTool* tool, ConnectionState state) {
    if (state == Connected)
        nameOpenPort(list, tool);
    // Only the Connected state locks the list; any other state leaves the choice as it was.
    list->setEnabled(state != Connected);
}

} // namespace portlist

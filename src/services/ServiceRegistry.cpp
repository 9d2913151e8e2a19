// The static accessors of the application object. They read a registry that the application
// object fills as it builds each object; code below the application assembly reaches the shared
// objects through them without linking the assembly, and a test installs its own objects here.
#include "Loc_CoreLayor.h"

Loc_CoreLayor::Registry& Loc_CoreLayor::registry() {
    static Registry r;
    return r;
}

SelectView* Loc_CoreLayor::selectView() { return registry().selectView; }
m_twrView* Loc_CoreLayor::mtwrView() { return registry().mtwrView; }
m_aoaView* Loc_CoreLayor::maoaView() { return registry().maoaView; }
m_zaraView* Loc_CoreLayor::mdstoView() { return registry().mdstoView; }
s_twrView* Loc_CoreLayor::stwrView() { return registry().stwrView; }
s_aoaView* Loc_CoreLayor::saoaView() { return registry().saoaView; }
s_zaraView* Loc_CoreLayor::sdstoView() { return registry().sdstoView; }
t_deoView* Loc_CoreLayor::tdeoView() { return registry().tdeoView; }
LocClient* Loc_CoreLayor::locClient() { return registry().locClient; }
Console* Loc_CoreLayor::console() { return registry().console; }
Upgrade* Loc_CoreLayor::upgrade() { return registry().upgrade; }
AnchPos* Loc_CoreLayor::anchPos() { return registry().anchPos; }
Guide* Loc_CoreLayor::guide() { return registry().guide; }


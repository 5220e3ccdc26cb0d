// The zoom and multi-view buttons and the WIDE icon of the camera window.

#include "app/roriruv1.h"
#include "viewers/roriruv2.h"
#include "viewers/roriruv3.h"

namespace app {

void Roriruv1::Command6_Click() {}
void Roriruv1::SizeZoomWindow(qint16) {}
void Roriruv1::Image4_Click() {}
void Roriruv1::Command8_Click() {}

} // namespace app

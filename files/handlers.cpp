// The transfer panel, the download from the card, rename and delete, as seen
// from the camera window.

#include "app/roriruv1.h"

namespace app {

void Roriruv1::Label3_DblClick() {}
void Roriruv1::Label3_Change() {}
void Roriruv1::Command3_Click() {}
void Roriruv1::Text1_Change() {}
void Roriruv1::DownloadFromCard() {}
void Roriruv1::RenamePicture() {}
void Roriruv1::Command5_Click() {}

} // namespace app

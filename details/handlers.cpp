// The OK button, the exposure summary and the memo file, as seen from the
// camera window.

#include "app/roriruv1.h"

namespace app {

void Roriruv1::Command4_Click() {}
void Roriruv1::ShowDetailsSummary() {}
void Roriruv1::Label2_DblClick() {}
void Roriruv1::RecallDetails() {}
void Roriruv1::LoadMemoList() {}
bool Roriruv1::SaveMemoList() { return false; }

} // namespace app

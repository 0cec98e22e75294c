/*
 * Puts every modPrint designer variable back to the start value the header gives it, so each test
 * begins from the same state.
 */
#include "printing/designer/DesignerState.h"

namespace modPrint {

void ResetDesignerState()
{
    DesignMode = false;
    ZoomFactor = 1.0;
    SelectedObjectKind.clear();
    SelectedObjectIndex = -1;
    TemplateSection.clear();
    TemplatePrefix.clear();
    TemplateFile.clear();
    SelectedFields.clear();
    FieldsPending = false;
    PrinterOffsetY = 0;
}

}  // namespace modPrint

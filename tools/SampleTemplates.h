#pragma once
// The sample document templates of the program folder, written at build time.
#include <QString>

// Writes kd_in.docx, kd_out.docx and kd_draw.docx into "<program folder>/sample template".
// Returns 0 on success, else prints what failed and returns 1.
int makeSampleTemplates(const QString& programFolder);

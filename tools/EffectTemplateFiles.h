#pragma once

#include "tools/EffectTemplatePassword.h"
#include "tools/EffectTemplatePieces.h"

#include <QCoreApplication>
#include <QImage>
#include <QString>

namespace tarvolin::tools {

// Writes the shipped effect templates into a program folder: one template database per template
// under xiaoguotu, and the template's row in the effect catalogue.
class EffectTemplateFiles {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::tools::EffectTemplateFiles)

public:
    // Writes every shipped template and its catalogue row; rows of other templates stay.
    static void install(const QString& programDir);

    // Writes one template database (replacing an older file of the same name).
    static void writeTemplate(const std::vector<EffectTemplateRow>& rows, const QString& filePath);
    // The rows of a template database, in table order.
    static std::vector<EffectTemplateRow> readTemplate(const QString& filePath);

    // The catalogue picture of a template: a late frame of its movie, painted by our player.
    static QImage preview(const EffectTemplateMovie& movie, const QSize& size);
};

} // namespace tarvolin::tools

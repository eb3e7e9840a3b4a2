#pragma once

#include "tools/EffectTemplatePieces.h"

#include <QCoreApplication>
#include <QImage>
#include <QString>
#include <iterator>

namespace tarvolin::tools {

// Writes the shipped effect templates into a program folder: one template database per template
// under xiaoguotu, and the template's row in the effect catalogue.
class EffectTemplateFiles {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::tools::EffectTemplateFiles)

public:
    // The templates' database password: 18 double-byte characters and one single-byte one in the
    // Chinese code page. It would keep the template movies from being opened, copied or changed
    // with ordinary database tools. SQLite as Debian ships it has no encryption, so the value is
    // kept for templates made elsewhere and not applied: the files are plain SQLite databases.
    static constexpr char16_t Password[] = u"影楼效果模板专用密码请勿外传谢谢合作8";
    static_assert(std::size(Password) - 1 == 19);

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

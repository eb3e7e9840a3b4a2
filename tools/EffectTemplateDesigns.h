#pragma once

#include "tools/EffectDesignKit.h"

#include <QCoreApplication>
#include <vector>

namespace tarvolin::tools {

// The effect templates shipped with the program, drawn from code so that the build makes them.
class EffectTemplateDesigns {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::tools::EffectTemplateDesigns)

public:
    static std::vector<EffectTemplateMovie> all();

    static EffectTemplateMovie albumPage();
    static EffectTemplateMovie wallFrame();
    static EffectTemplateMovie crystalBlock();
    static EffectTemplateMovie slideInCollage();
    static EffectTemplateMovie filmStrip();
    static EffectTemplateMovie scatteredSnapshots();
};

} // namespace tarvolin::tools

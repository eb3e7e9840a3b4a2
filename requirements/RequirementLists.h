#pragma once

#include <QStringList>

namespace tarvolin::data {
class Connection;
}

namespace tarvolin::requirements {

// The entries the requirement boxes offer, kept by the studio in the settings database. Read
// afresh at every opening, so a list changed in the settings window shows at once.
struct RequirementLists {
    QStringList categories; // yongtu.yongtu
    QStringList sizes;      // asize.asize
    QStringList designs;    // xiupian.xiangmu

    // In table order.
    static RequirementLists read(data::Connection& settings);
};

} // namespace tarvolin::requirements

#pragma once

#include "export/ReportTemplate.h"

namespace tarvolin::exporting {

// The order sheet as the program ships it in the template file of the program folder: the
// studio's letterhead, the customer band, the chosen photos in groups of their production text,
// the design requirements, the overall remark, the notices with the signature lines, and the
// page number and print date at the foot of each page.
class OrderSheetTemplate {
public:
    OrderSheetTemplate() = delete;

    static ReportTemplate design();
};

} // namespace tarvolin::exporting

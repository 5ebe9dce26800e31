// Registration of every report formatter. A report whose id (or 0x8F
// subcode) has no row here is shown as "translation not supported".

#include "display/formatters.h"

const RPT_ENTRY rpt_table[] = {
    {0, nullptr},
};

const RPT_ENTRY rpt_8f_table[] = {
    {0, nullptr},
};

const RPT_ENTRY rpt_4a_table[] = {
    {0, nullptr},
};

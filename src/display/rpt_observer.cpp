/*
 * Gives the observer pointer its one definition, initially null.
 */
#include "display/rpt_observer.h"

const RPT_OBSERVER* rpt_observer = nullptr;

#include "data/recordnotices.h"

RecordNotices &RecordNotices::instance()
{
    static RecordNotices notices;
    return notices;
}

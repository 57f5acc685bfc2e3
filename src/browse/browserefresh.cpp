#include "browse/browserefresh.h"

// Until the browse forms exist nothing is open, so nothing is refreshed.
namespace BrowseRefresh {
void afterAdd(Kind, QWidget *) {}
void afterChange(Kind) {}
} // namespace BrowseRefresh

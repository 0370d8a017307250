// Names the English catalog as the catalog of tessmore.
#include "messages/catalog.h"

namespace tc {
const MessageCatalog& buildCatalog() {
  return englishCatalog();
}
}  // namespace tc

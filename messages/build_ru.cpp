// Names the Russian catalog as the catalog of kolvarin.
#include "messages/catalog.h"

namespace tc {
const MessageCatalog& buildCatalog() {
  return russianCatalog();
}
}  // namespace tc
